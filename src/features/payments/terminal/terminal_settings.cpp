/*
 * Lets the user edit, test, save and remove the card terminal configuration in a bottom sheet, and
 * shows the current one in a tappable settings row. Edits flow from the fields into the dialog's
 * state, which is validated into a configuration, and a refresh then derives buttons, notes and
 * the saved-device card from that state. Saving and removing go through the storage functions and
 * close the sheet. The row does not use the sheet's answer; it redraws itself on signals from the
 * shared TerminalState. Coroutines that touch a widget after waiting first check that it still
 * exists.
 */
#include "features/payments/terminal/terminal_settings.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/payments/terminal/terminal_provider.h"
#include "features/payments/terminal/terminal_texts.h"
#include "ui/app_button.h"
#include "ui/app_switch.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/printing/printing_pieces.h"
#include "ui/style/component_styles.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/terminal_metrics.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace qw {

namespace {

QString terminalText(const char* key) { return translate(QString::fromLatin1(key)); }

// A switch with its title and description beside an icon.
QWidget* terminalSwitchRow(const QString& icon, const char* titleKey, const char* descKey, AppSwitch* control,
                           QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    h->setSpacing(Spacing::md);
    h->addWidget(new IconView(icon, IconSize::lg, Palette::textSecondary, row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    texts->addWidget(new AppText(terminalText(titleKey), AppTextStyles::bodyMediumStrong(), 2, row));
    auto* desc =
        new AppText(terminalText(descKey), AppTextStyles::caption().withColor(Palette::textSecondary()), 3, row);
    // The style holds a colour value taken at this moment, so the style has to be built again when
    // the theme changes.
    followTheme(desc, [desc] { desc->setStyle(AppTextStyles::caption().withColor(Palette::textSecondary())); });
    texts->addWidget(desc);
    h->addLayout(texts, 1);
    // The switch was created with another parent; adding it to this layout makes the row its
    // parent.
    h->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

// A bordered card around rows, divided by hairlines.
QWidget* terminalCard(const QList<QWidget*>& rows, QWidget* parent) {
    auto* card = new CardFrame(Palette::background, Palette::border, Radius::card, parent);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        // Dividers go between rows: two rows get one, a single row gets none.
        if (i > 0) col->addWidget(printingDivider(card));
        col->addWidget(rows[i]);
    }
    return card;
}

}  // namespace

// ---------------------------------------------------------------- form

TerminalSettingsDialogState TerminalSettingsDialogState::from(const TerminalConfig& config) {
    // Turns a stored configuration into the texts and switches of the form. formConfig() is the
    // way back, so a setting added to one of them needs its counterpart in the other.
    TerminalSettingsDialogState s;
    s.host = config.host;
    s.port = QString::number(config.port);
    // Pads short passwords with leading zeros: 1234 at a width of 6 shows as 001234. formConfig()
    // reads it as a decimal number and gets 1234 again.
    s.password = QString::number(config.password).rightJustified(TerminalMetrics::passwordDigits, QLatin1Char('0'));
    s.name = config.name;
    s.receiptOnDevice = config.receiptOnDevice;
    s.defaultPos = config.defaultForPos;
    s.defaultJob = config.defaultForJobs;
    s.latin1 = config.charset == TerminalCharset::latin1;
    // Kept apart from the editable values so that the saved-device card goes on showing what is
    // stored while the user types.
    s.saved = config;
    return s;
}

// No value means that the form cannot be used as it stands; refresh() takes the button handlers
// away on that basis. The result starts from a fresh TerminalConfig, so settings without a field
// here have that type's defaults.
std::optional<TerminalConfig> TerminalSettingsDialogState::formConfig() const {
    TerminalConfig c;
    c.host = host.trimmed();
    if (c.host.isEmpty()) return std::nullopt;
    bool ok = false;
    const int p = port.trimmed().toInt(&ok);
    // Text that is not a number, an empty field, 0 and 65536 are refused; 1 and 65535 are the
    // outermost ports accepted.
    if (!ok || p < 1 || p > 65535) return std::nullopt;
    c.port = p;
    const QString pw = password.trimmed();
    // A blank password is valid and leaves the default of TerminalConfig in place instead of
    // becoming 0.
    if (!pw.isEmpty()) {
        const int value = pw.toInt(&ok);
        // The range is checked separately because toInt also accepts "-5" and numbers with more
        // than six digits.
        if (!ok || value < 0 || value > 999999) return std::nullopt;
        c.password = value;
    }
    c.name = name.trimmed();
    c.receiptOnDevice = receiptOnDevice;
    c.defaultForPos = defaultPos;
    c.defaultForJobs = defaultJob;
    c.charset = latin1 ? TerminalCharset::latin1 : TerminalCharset::cp437;
    return c;
}

// ---------------------------------------------------------------- dialog

TerminalSetupHint::TerminalSetupHint(const QString& text, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    row->setSpacing(Spacing::md);
    row->addWidget(new IconView(QStringLiteral("info_outlined"), IconSize::lg, Palette::primary, content), 0,
                   Qt::AlignTop);
    text_ = new AppText(text, AppTextStyles::hint().withColor(Palette::textSecondary()), TerminalMetrics::hintLines,
                        content);
    row->addWidget(text_, 1);
    // The empty handlers make the surface a plain coloured box that does nothing when tapped.
    auto* box = new TappableSurface(content, {}, {}, Radius::card, this);
    auto paintBox = [box, this] {
        box->setBackground(tinted(Palette::primary(), TerminalMetrics::hintFillPercent),
                           tinted(Palette::primary(), TerminalMetrics::hintBorderPercent));
        text_->setStyle(AppTextStyles::hint().withColor(Palette::textSecondary()));
    };
    followTheme(box, paintBox);
    // Gives the box its first colours; the registration above is for later theme changes.
    paintBox();
    outer->addWidget(box);
}

// The order matters: build() creates the widgets that fillFields() and refresh() dereference. The
// dialog first shows the default state, and load() replaces it once the stored configuration has
// been read.
TerminalSettingsDialog::TerminalSettingsDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("terminalSettingsDialog"));
    build();
    fillFields();
    refresh();
    detach(load(), this, QStringLiteral("[TerminalSettings]"));
}

QCoro::Task<void> TerminalSettingsDialog::load() {
    // The sheet may be closed while a read is pending, which destroys the dialog. The guard is
    // taken before the wait and tested before a member is touched again.
    const LifeGuard alive(this);
    auto loading = loadTerminalConfig();
    const std::optional<TerminalConfig> config = co_await std::move(loading);
    if (!alive) co_return;
    // With nothing stored the form keeps its default values.
    if (config) {
        state_ = TerminalSettingsDialogState::from(*config);
        fillFields();
    }
    // Set whether or not a configuration was found: it marks the end of the read, not the presence
    // of a terminal.
    loaded_ = true;
    refresh();
    emit stateChanged();
}

void TerminalSettingsDialog::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Layout::sheetSidePadding, 0, Layout::sheetSidePadding, 0);
    outer->setSpacing(0);
    outer->addWidget(printingSheetTop(terminalText("terminal.title"), this));
    outer->addWidget(printingDivider(this));

    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, Spacing::lg, 0, Spacing::xxl);
    col->setSpacing(Spacing::md);

    // An empty slot at the top of the form; refreshNotice() fills it when a terminal is saved,
    // without disturbing the widgets below.
    noticeHolder_ = new QVBoxLayout;
    noticeHolder_->setContentsMargins(0, 0, 0, 0);
    col->addLayout(noticeHolder_);

    auto* hint = new TerminalSetupHint(terminalText("terminal.setup_hint"), body);
    hint->setObjectName(QStringLiteral("terminalSetupHint"));
    col->addWidget(hint);

    auto onChanged = [this](const QString&) {
        // fillFields() sets one field after another. Without this check, setting the host would
        // call readFields(), which would copy the old port still on screen over the new one in
        // state_ before its turn came.
        if (filling_) return;
        readFields();
        refresh();
        emit stateChanged();
    };
    FormTextFieldOptions host;
    host.label = terminalText("printing.ip_address");
    host.hint = QStringLiteral("192.168.1.50");
    host.prefixIcon = QStringLiteral("lan");
    host.keyboard = FieldKeyboard::url;
    host.onChanged = onChanged;
    host_ = new FormTextField(host, body);
    host_->setObjectName(QStringLiteral("terminalHost"));
    col->addWidget(host_);

    FormTextFieldOptions port;
    port.label = terminalText("terminal.port");
    port.prefixIcon = QStringLiteral("tag");
    port.keyboard = FieldKeyboard::number;
    // Five digits are enough for the highest port, 65535; the range itself is checked in
    // formConfig().
    port.maxLength = 5;
    port.onChanged = onChanged;
    port_ = new FormTextField(port, body);
    port_->setObjectName(QStringLiteral("terminalPort"));
    col->addWidget(port_);

    FormTextFieldOptions password;
    password.label = terminalText("terminal.password");
    password.prefixIcon = QStringLiteral("lock");
    password.keyboard = FieldKeyboard::number;
    password.maxLength = TerminalMetrics::passwordDigits;
    password.onChanged = onChanged;
    password_ = new FormTextField(password, body);
    password_->setObjectName(QStringLiteral("terminalPassword"));
    col->addWidget(password_);
    auto* passwordHint = new AppText(terminalText("terminal.password_hint"),
                                     AppTextStyles::caption().withColor(Palette::textMuted()), 2, body);
    followTheme(passwordHint,
                [passwordHint] { passwordHint->setStyle(AppTextStyles::caption().withColor(Palette::textMuted())); });
    col->addWidget(passwordHint);
    // Created here, but shown or hidden by refresh(), depending on where the password is kept.
    keyringNote_ = new AppText(terminalText("terminal.password_this_run"),
                               AppTextStyles::caption().withColor(Palette::warningText()), 3, body);
    keyringNote_->setObjectName(QStringLiteral("terminalKeyringNote"));
    col->addWidget(keyringNote_);

    FormTextFieldOptions name;
    name.label = terminalText("terminal.name");
    name.prefixIcon = QStringLiteral("edit");
    name.onChanged = onChanged;
    name_ = new FormTextField(name, body);
    name_->setObjectName(QStringLiteral("terminalName"));
    col->addWidget(name_);

    // Reads the whole form rather than the one switch, then refreshes, so the warning about a
    // missing default appears as soon as both default switches are off.
    auto onSwitch = [this](bool) {
        readFields();
        refresh();
        emit stateChanged();
    };
    // The initial positions of the switches do not last: the constructor calls fillFields() right
    // after build(), which sets them from state_.
    receipt_ = new AppSwitch(true, onSwitch, body);
    receipt_->setObjectName(QStringLiteral("terminalReceiptSwitch"));
    latin1_ = new AppSwitch(false, onSwitch, body);
    latin1_->setObjectName(QStringLiteral("terminalLatin1Switch"));
    col->addWidget(terminalCard({terminalSwitchRow(QStringLiteral("receipt_long"), "terminal.receipt_on_device",
                                                   "terminal.receipt_on_device_desc", receipt_, body),
                                 terminalSwitchRow(QStringLiteral("edit_note"), "terminal.charset_latin1",
                                                   "terminal.charset_latin1_desc", latin1_, body)},
                                body));
    pos_ = new AppSwitch(true, onSwitch, body);
    pos_->setObjectName(QStringLiteral("terminalPosSwitch"));
    job_ = new AppSwitch(true, onSwitch, body);
    job_->setObjectName(QStringLiteral("terminalJobSwitch"));
    col->addWidget(terminalCard(
        {terminalSwitchRow(QStringLiteral("point_of_sale"), "terminal.default_pos", "terminal.default_pos_desc", pos_,
                           body),
         terminalSwitchRow(QStringLiteral("work"), "terminal.default_job", "terminal.default_job_desc", job_, body)},
        body));
    noDefault_ = new AppText(terminalText("terminal.default_none"),
                             AppTextStyles::bodySmall().withColor(Palette::warning()), 3, body);
    noDefault_->setObjectName(QStringLiteral("terminalNoDefault"));
    col->addWidget(noDefault_);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(Spacing::md);
    // Both buttons start without a handler. refresh() attaches one when the form is valid, so they
    // must not be given a fixed one here.
    testButton_ = new AppButton(terminalText("terminal.test"), {}, ButtonVariant::outline, ButtonSize::medium, body);
    testButton_->setObjectName(QStringLiteral("terminalTest"));
    testButton_->setIcon(QStringLiteral("network_check"));
    testButton_->setFullWidth(true);
    actions->addWidget(testButton_, 1);
    saveButton_ = new AppButton(terminalText("common.save"), {}, ButtonVariant::primary, ButtonSize::medium, body);
    saveButton_->setObjectName(QStringLiteral("terminalSave"));
    saveButton_->setIcon(QStringLiteral("check"));
    saveButton_->setFullWidth(true);
    actions->addWidget(saveButton_, 1);
    col->addSpacing(Spacing::sm);
    col->addLayout(actions);
    col->addStretch(1);

    scroll_ = fittingSheetScroll(body, this);
    scroll_->setObjectName(QStringLiteral("terminalSettingsScroll"));
    outer->addWidget(scroll_, 1);
    // A refresh on a theme change is enough for the notes and the saved-device card, because it
    // sets their colours again or rebuilds them.
    followTheme(this, [this] { refresh(); });
}

// Copies state_ to the widgets, the opposite direction of readFields(). The flag must be cleared
// at the end, otherwise later typing in the text fields would be ignored.
void TerminalSettingsDialog::fillFields() {
    filling_ = true;
    host_->setText(state_.host);
    port_->setText(state_.port);
    password_->setText(state_.password);
    name_->setText(state_.name);
    receipt_->setOn(state_.receiptOnDevice);
    latin1_->setOn(state_.latin1);
    pos_->setOn(state_.defaultPos);
    job_->setOn(state_.defaultJob);
    filling_ = false;
}

// Takes the texts untrimmed, so state_ mirrors what is on screen; trimming and checking are left
// to formConfig(). The saved configuration and the testing flag are not touched.
void TerminalSettingsDialog::readFields() {
    state_.host = host_->text();
    state_.port = port_->text();
    state_.password = password_->text();
    state_.name = name_->text();
    state_.receiptOnDevice = receipt_->isOn();
    state_.latin1 = latin1_->isOn();
    state_.defaultPos = pos_->isOn();
    state_.defaultJob = job_->isOn();
}

// Rebuilds the card from scratch on each refresh, including the one after every keystroke, so
// pointers to the card or its button must not be kept across a refresh.
void TerminalSettingsDialog::refreshNotice() {
    clearLayoutLater(noticeHolder_);
    // Both pointers belong to the card just cleared and would otherwise be left over when nothing
    // is saved.
    notice_ = nullptr;
    removeButton_ = nullptr;
    if (!state_.saved) return;
    const TerminalConfig& saved = *state_.saved;
    // The card hands its remove button back through the last argument, and the lines below rely on
    // it being set.
    QWidget* frame = savedDeviceCard(
        terminalDisplayName(saved),
        QStringLiteral("ZVT · ") + saved.host + QLatin1Char(':') + QString::number(saved.port),
        [this] { detach(remove(), this, QStringLiteral("[TerminalSettings]")); }, &removeButton_);
    removeButton_->setObjectName(QStringLiteral("terminalRemove"));
    removeButton_->setButtonStyle(ButtonStyles::dangerText());
    frame->setObjectName(QStringLiteral("terminalNoticeBanner"));
    notice_ = frame;
    noticeHolder_->addWidget(frame);
}

// Brings the view in line with state_ and TerminalState. Code that changes either has to call it
// afterwards, since the widgets do not follow by themselves.
void TerminalSettingsDialog::refresh() {
    refreshNotice();
    keyringNote_->setStyle(AppTextStyles::caption().withColor(Palette::warningText()));
    keyringNote_->setVisible(!TerminalState::instance().passwordKeptInKeyring());
    noDefault_->setStyle(AppTextStyles::bodySmall().withColor(Palette::warning()));
    // Both switches off is allowed and can be saved; the user is merely told that the terminal is
    // then no default anywhere.
    noDefault_->setVisible(!state_.defaultPos && !state_.defaultJob);
    const bool valid = state_.formConfig().has_value();
    testButton_->setLoading(state_.testing);
    // During a running test the handler is removed, so a second press starts nothing. Both
    // branches name std::function because a lambda and an empty function have no common type for
    // the conditional operator.
    testButton_->setOnPressed(valid && !state_.testing ? std::function<void()>([this] {
        detach(test(), this, QStringLiteral("[TerminalSettings]"));
    })
                                                       : std::function<void()>());
    // Saving depends on a valid form alone and stays possible while a test is running.
    saveButton_->setOnPressed(
        valid ? std::function<void()>([this] { detach(save(), this, QStringLiteral("[TerminalSettings]")); })
              : std::function<void()>());
    // Showing or hiding the notes and the card changes the height of the content, so the layout is
    // asked to measure the scroll area again.
    if (scroll_) scroll_->updateGeometry();
}

// Closes the surrounding sheet, with the configuration as its answer if there is one. The stored
// type must remain TerminalConfig, the type showCardTerminalSettingsSheet() asks for. Outside a
// sheet this does nothing.
void TerminalSettingsDialog::close(std::optional<TerminalConfig> config) {
    if (BottomSheet* sheet = enclosingSheet(this)) {
        if (config)
            sheet->close(QVariant::fromValue(*config));
        else
            sheet->closeWithoutValue();
    }
}

// The configuration is fixed before the wait, so typing during the save changes neither what is
// stored nor what the sheet returns. If the save throws, close() is not reached and the sheet
// stays open.
QCoro::Task<void> TerminalSettingsDialog::save() {
    const std::optional<TerminalConfig> config = state_.formConfig();
    if (!config) co_return;
    const LifeGuard alive(this);
    auto saving = saveTerminalConfig(*config);
    co_await std::move(saving);
    if (alive) close(config);
}

// Tests the values typed in, saved or not, and stores nothing.
QCoro::Task<void> TerminalSettingsDialog::test() {
    const std::optional<TerminalConfig> config = state_.formConfig();
    // Checked here as well as in refresh(), so that a call arriving during a test cannot open a
    // second connection.
    if (!config || state_.testing) co_return;
    const LifeGuard alive(this);
    state_.testing = true;
    refresh();
    // Connection failures come back as an error word rather than an exception, so the lines below
    // still end the loading state and show the message.
    auto testing = testTerminalConnection(*config);
    const std::optional<QString> error = co_await std::move(testing);
    if (!alive) co_return;
    state_.testing = false;
    refresh();
    emit stateChanged();
    if (error)
        showErrorToast(this, translate(terminalTestErrorKey(*error)));
    else
        showSuccessToast(this, terminalText("terminal.test_ok"));
}

QCoro::Task<void> TerminalSettingsDialog::remove() {
    const LifeGuard alive(this);
    auto removing = removeTerminalConfig();
    co_await std::move(removing);
    // Closing without a configuration gives the caller no value, so the answer alone does not tell
    // a removal from a sheet closed without a value.
    if (alive) close(std::nullopt);
}

// Yields the configuration when the dialog was closed by saving, and no value after a removal.
QCoro::Task<std::optional<TerminalConfig>> showCardTerminalSettingsSheet(QWidget* context) {
    SheetOptions options;
    options.maxHeightFactor = TerminalMetrics::sheetHeight;
    options.topRadius = Radius::sheet;
    options.backgroundRole = Palette::surface;
    auto showing = showAppBottomSheetAs<TerminalConfig>(
        [](BottomSheet&) -> QWidget* { return new TerminalSettingsDialog; }, context, options);
    co_return co_await std::move(showing);
}

// ---------------------------------------------------------------- row

CardTerminalTile::CardTerminalTile(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("terminalSettingsRow"));
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(TerminalMetrics::rowPadding, TerminalMetrics::rowPadding, TerminalMetrics::rowPadding,
                            TerminalMetrics::rowPadding);
    row->setSpacing(Spacing::md);
    row->addWidget(new IconView(QStringLiteral("credit_card"), IconSize::lg, Palette::primary, body));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    title_ = new AppText(terminalText("terminal.title"), AppTextStyles::bodyMediumStrong().withWeight(600), 1, body);
    subtitle_ = new AppText(QString(), AppTextStyles::caption(), 1, body);
    subtitle_->setObjectName(QStringLiteral("terminalRowSubtitle"));
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    row->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::md, Palette::textMuted, body));
    surface_ = new TappableSurface(
        body, [this] { detach(onTap(), this, QStringLiteral("[CardTerminalTile]")); }, {}, Radius::card, this);
    surface_->setAccessibleName(terminalText("terminal.title"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(surface_);
    // restyle() is registered for theme changes and also called once directly, because the
    // subtitle was created without its colour and the surface without its background.
    followTheme(this, [this] { restyle(); });
    restyle();
    // A new revision makes the row read the stored configuration again, while the signal below
    // shows the one already held in memory. Passing this as the context ends both connections when
    // the row is destroyed.
    connect(&TerminalState::instance(), &TerminalState::revisionChanged, this,
            [this](int) { detach(reload(), this, QStringLiteral("[CardTerminalTile]")); });
    connect(&TerminalState::instance(), &TerminalState::currentChanged, this,
            [this] { show(TerminalState::instance().current()); });
    // The first read starts here, so the row fills itself without a call from outside.
    detach(reload(), this, QStringLiteral("[CardTerminalTile]"));
}

void CardTerminalTile::restyle() {
    surface_->setBackground(Palette::background(), Palette::border());
    subtitle_->setStyle(AppTextStyles::caption().withColor(Palette::textSecondary()));
}

// Called from the reload and from the change signal, so it has to handle a missing configuration
// too; that happens before the first one is set up and after a removal.
void CardTerminalTile::show(const std::optional<TerminalConfig>& config) {
    if (!config) {
        subtitle_->setText(terminalText("terminal.none_selected"));
        return;
    }
    subtitle_->setText(terminalDisplayName(*config) + QStringLiteral(" · ") + config->host + QLatin1Char(':') +
                       QString::number(config->port));
}

// Shows a configuration twice: the held one at once, then the stored one after the wait. The
// signal at the end is sent when the read has finished and the row still exists.
QCoro::Task<void> CardTerminalTile::reload() {
    const LifeGuard alive(this);
    // What is held now, until the read has finished.
    show(TerminalState::instance().current());
    auto loading = loadTerminalConfig();
    const std::optional<TerminalConfig> config = co_await std::move(loading);
    if (!alive) co_return;
    show(config);
    emit reloaded();
}

QCoro::Task<void> CardTerminalTile::onTap() {
    // The row ignores the answer: the revision redraws it.
    auto showing = showCardTerminalSettingsSheet(this);
    co_await std::move(showing);
}

// Builds the caption and the row below it. Everything is parented to the section, so deleting that
// removes the row and its signal connections as well.
QWidget* makeTerminalSettingsSection(QWidget* parent) {
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("terminalSection"));
    auto* col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Spacing::sm);
    auto* caption = new AppText(terminalText("terminal.section"),
                                AppTextStyles::labelMedium().withColor(Palette::textSecondary()), 1, section);
    followTheme(caption,
                [caption] { caption->setStyle(AppTextStyles::labelMedium().withColor(Palette::textSecondary())); });
    col->addWidget(caption);
    col->addWidget(new CardTerminalTile(section));
    return section;
}

}  // namespace qw
