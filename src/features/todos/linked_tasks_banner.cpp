#include "features/todos/linked_tasks_banner.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/framework/record_detail_screen.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/style/client_detail_style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QUrl>

namespace qw {

namespace CM = ClientDetailMetrics;

LinkedTasksBanner::LinkedTasksBanner(QString linkedType, QString recordId, QString recordName,
                                     std::function<void(const QString& location)> open, TodoRepo repo, QWidget* parent)
    : QWidget(parent), recordName_(std::move(recordName)), open_(std::move(open)) {
    setObjectName(QStringLiteral("linkedTasksBanner"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, CM::bannerGapBelow);
    // The gap below lies outside box_, and paintEvent() draws around box_ only, so the gap stays
    // unpainted.
    box_ = new QWidget(this);
    outer->addWidget(box_);
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(CM::bannerPad, CM::bannerPad, CM::bannerPad, CM::bannerPad);
    row->setSpacing(Spacing::md);
    row->addWidget(new IconView(QStringLiteral("check_circle"), CM::bannerIcon, ClientDetailPalette::tasks, box_));
    text_ = new AppText(QString(), AppTextStyles::bodyMedium().withWeight(600), 2, box_);
    row->addWidget(text_, 1);
    button_ = new AppButton(QString(), {}, ButtonVariant::ghost, ButtonSize::small, box_);
    button_->setOnPressed([this] {
        // Both tests matter: an empty list has no task to open, and calling an empty std::function
        // throws.
        if (!tasks_.empty() && open_) open_(target());
    });
    row->addWidget(button_);
    // Hidden until show() gets a list with tasks in it.
    setVisible(false);

    // Listening starts last because show() writes to text_ and button_.
    stream_ = repo.watchOpenTodosForLink(std::move(linkedType), std::move(recordId));
    QPointer<LinkedTasksBanner> self(this);
    stream_.listen(
        [self](const std::vector<Todo>& tasks) {
            if (self) self->show(tasks);
        },
        [](std::exception_ptr e) { debugLog(QStringLiteral("[LinkedTasksBanner] ") + errorText(e)); });
}

LinkedTasksBanner::~LinkedTasksBanner() { stream_.cancel(); }

QString LinkedTasksBanner::target() const {
    if (tasks_.size() == 1) return QStringLiteral("/todo/") + tasks_.front().id;
    return QStringLiteral("/todo?q=") + QString::fromLatin1(QUrl::toPercentEncoding(recordName_));
}

void LinkedTasksBanner::show(std::vector<Todo> tasks) {
    tasks_ = std::move(tasks);
    const auto count = double(tasks_.size());
    text_->setText(translatePlural(QStringLiteral("todo.record_has_tasks"), count));
    button_->setLabel(translatePlural(QStringLiteral("todo.go_to_task"), count));
    setVisible(!tasks_.empty());
}

void LinkedTasksBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = ClientDetailPalette::tasks();
    // Half a pixel inward keeps the 1-pixel border inside box_ instead of across its edge.
    const QRectF r = QRectF(box_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withAlpha(accent, 0.25), 1));
    p.setBrush(withAlpha(accent, 0.10));
    p.drawRoundedRect(r, Radius::card, Radius::card);
}

DetailBannerSlot linkedTasksBannerSlot(TodoRepo repo) {
    DetailBannerSlot slot;
    // repo is captured by value, as the slot outlives this call.
    slot.make = [repo](const QString& linkedType, const QString& recordId, const QString& recordName,
                       std::function<void(const QString&)> go, QWidget* parent) -> QWidget* {
        return new LinkedTasksBanner(linkedType, recordId, recordName, std::move(go), repo, parent);
    };
    // The cast holds only for a widget that make() returned.
    slot.rename = [](QWidget* banner, const QString& recordName) {
        static_cast<LinkedTasksBanner*>(banner)->setRecordName(recordName);
    };
    return slot;
}

}  // namespace qw
