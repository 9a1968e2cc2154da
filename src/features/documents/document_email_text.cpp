/*
 * Turns a customer name, company name, document number, quote-or-invoice flag and language code
 * into the subject and body of the mail that goes with a document. The wording sits in a constant
 * table keyed by language code, and documentEmailText picks one row, fills the name into its
 * greeting and joins the pieces. A language without a row gets the English texts, so that row has
 * to stay in the table. Nothing changes after the table is built, and the result depends on the
 * arguments alone.
 */
#include "features/documents/document_email_text.h"

#include <QHash>

namespace qw {

namespace {

// One language's wording, as pointers to UTF-8 string literals that live as long as the program,
// so copying a row copies pointers and no text. Rows are filled by position and the fields share
// one type: two swapped strings still compile and simply show up in the wrong place in the mail. A
// string left off the end of a row becomes a null pointer, which QString::fromUtf8 turns into an
// empty string.
struct EmailTexts {
    // Stands in for the name when the customer's is blank, so it has to read well inside this
    // language's greeting.
    const char* customer;
    // Holds the {name} marker together with its punctuation, because both position and ending
    // differ by language: Spanish ends in a colon, Hungarian in an exclamation mark, and Japanese
    // puts the name first.
    const char* greeting;
    // The whole middle paragraph for a quote; the next field is its counterpart for an invoice.
    const char* quote;
    const char* invoice;
    const char* closing;
    // Starts the subject line, before the company name or document number, so it is a bare noun
    // without punctuation.
    const char* quoteWord;
    const char* invoiceWord;
};

// Hands out a reference to the one shared table, which stays valid until the program ends. To add
// a language, add a row with the seven strings in the order of the struct.
const QHash<QString, EmailTexts>& emailTexts() {
    // Built on the first call only, and C++ guarantees that this happens once even when threads
    // arrive together. Keys are matched exactly, including case: "pt" and "pt-BR" are separate
    // rows, while a code such as "de-AT" matches none.
    static const QHash<QString, EmailTexts> texts = {
        {"en",
         {"Customer", "Dear {name},",
          "Thank you for your interest. Please find attached our quote for the requested work.",
          "Thank you for your business. Please find attached the invoice for the work carried out.", "Kind regards,",
          "Quote", "Invoice"}},
        {"tr",
         {"Müşteri", "Sayın {name},", "İlginiz için teşekkür ederiz. Talep ettiğiniz iş için teklifimiz ektedir.",
          "Bizi tercih ettiğiniz için teşekkür ederiz. Yapılan işin faturası ektedir.", "Saygılarımızla,", "Teklif",
          "Fatura"}},
        {"nl",
         {"Klant", "Beste {name},",
          "Bedankt voor uw interesse. In de bijlage vindt u onze offerte voor de gevraagde werkzaamheden.",
          "Bedankt voor uw opdracht. In de bijlage vindt u de factuur voor de uitgevoerde werkzaamheden.",
          "Met vriendelijke groet,", "Offerte", "Factuur"}},
        {"de",
         {"Kunde", "Guten Tag {name},",
          "Vielen Dank für Ihr Interesse. Anbei erhalten Sie unser Angebot für die angefragten Arbeiten.",
          "Vielen Dank für Ihren Auftrag. Anbei erhalten Sie die Rechnung für die ausgeführten Arbeiten.",
          "Mit freundlichen Grüßen,", "Angebot", "Rechnung"}},
        {"es",
         {"Cliente",
          "Estimado/a {name}:", "Gracias por su interés. Adjuntamos nuestro presupuesto para el trabajo solicitado.",
          "Gracias por confiar en nosotros. Adjuntamos la factura del trabajo realizado.", "Saludos cordiales,",
          "Presupuesto", "Factura"}},
        {"fr",
         {"Client", "Bonjour {name},",
          "Merci de votre intérêt. Vous trouverez ci-joint notre devis pour les travaux demandés.",
          "Merci de votre confiance. Vous trouverez ci-joint la facture des travaux réalisés.", "Cordialement,",
          "Devis", "Facture"}},
        {"ar",
         {"العميل", "عزيزي {name}،", "شكرًا لاهتمامك. تجد مرفقًا عرض السعر الخاص بنا للعمل المطلوب.",
          "شكرًا لتعاملك معنا. تجد مرفقًا الفاتورة الخاصة بالعمل المنجز.", "مع أطيب التحيات،", "عرض سعر", "فاتورة"}},
        {"pl",
         {"Klient", "Szanowni Państwo {name},",
          "Dziękujemy za zainteresowanie. W załączniku przesyłamy naszą ofertę na zlecone prace.",
          "Dziękujemy za współpracę. W załączniku przesyłamy fakturę za wykonane prace.", "Z poważaniem,", "Oferta",
          "Faktura"}},
        {"ru",
         {"Клиент", "Уважаемый(ая) {name},",
          "Благодарим за интерес. Во вложении наше предложение на запрошенные работы.",
          "Благодарим за сотрудничество. Во вложении счёт за выполненные работы.", "С уважением,",
          "Коммерческое предложение", "Счёт"}},
        {"cs",
         {"Zákazník", "Vážený/á {name},",
          "Děkujeme za Váš zájem. V příloze naleznete naši nabídku na požadované práce.",
          "Děkujeme za Vaši zakázku. V příloze naleznete fakturu za provedené práce.", "S pozdravem,", "Nabídka",
          "Faktura"}},
        {"it",
         {"Cliente", "Gentile {name},",
          "Grazie per l'interesse. In allegato trova il nostro preventivo per il lavoro richiesto.",
          "Grazie per averci scelto. In allegato trova la fattura per il lavoro svolto.", "Cordiali saluti,",
          "Preventivo", "Fattura"}},
        {"no",
         {"Kunde", "Hei {name},", "Takk for din interesse. Vedlagt finner du vårt tilbud på det ønskede arbeidet.",
          "Takk for oppdraget. Vedlagt finner du fakturaen for det utførte arbeidet.", "Med vennlig hilsen,", "Tilbud",
          "Faktura"}},
        {"pt",
         {"Cliente", "Caro(a) {name},",
          "Obrigado pelo seu interesse. Segue em anexo o nosso orçamento para o trabalho solicitado.",
          "Obrigado pela sua preferência. Segue em anexo a fatura do trabalho realizado.",
          "Com os melhores cumprimentos,", "Orçamento", "Fatura"}},
        {"pt-BR",
         {"Cliente", "Prezado(a) {name},",
          "Obrigado pelo seu interesse. Segue em anexo nosso orçamento para o serviço solicitado.",
          "Obrigado pela preferência. Segue em anexo a nota do serviço realizado.", "Atenciosamente,", "Orçamento",
          "Fatura"}},
        {"bg",
         {"Клиент", "Уважаеми(а) {name},",
          "Благодарим за интереса. Приложено ще намерите нашата оферта за заявената работа.",
          "Благодарим за доверието. Приложено ще намерите фактурата за извършената работа.", "С уважение,", "Оферта",
          "Фактура"}},
        {"da",
         {"Kunde", "Kære {name},", "Tak for din interesse. Vedhæftet finder du vores tilbud på det ønskede arbejde.",
          "Tak for opgaven. Vedhæftet finder du fakturaen for det udførte arbejde.", "Med venlig hilsen,", "Tilbud",
          "Faktura"}},
        {"el",
         {"Πελάτης", "Αγαπητέ/ή {name},",
          "Σας ευχαριστούμε για το ενδιαφέρον. Επισυνάπτεται η προσφορά μας για την εργασία που ζητήσατε.",
          "Σας ευχαριστούμε για τη συνεργασία. Επισυνάπτεται το τιμολόγιο για την εργασία που έγινε.", "Με εκτίμηση,",
          "Προσφορά", "Τιμολόγιο"}},
        {"et",
         {"Klient", "Lugupeetud {name},", "Täname huvi eest. Manuses on meie pakkumine soovitud töö kohta.",
          "Täname koostöö eest. Manuses on tehtud töö arve.", "Lugupidamisega,", "Pakkumine", "Arve"}},
        {"fi",
         {"Asiakas", "Hyvä {name},", "Kiitos kiinnostuksestasi. Liitteenä on tarjouksemme pyydetystä työstä.",
          "Kiitos tilauksestasi. Liitteenä on lasku tehdystä työstä.", "Ystävällisin terveisin,", "Tarjous", "Lasku"}},
        {"hr",
         {"Kupac", "Poštovani/a {name},", "Hvala na interesu. U privitku je naša ponuda za traženi posao.",
          "Hvala na povjerenju. U privitku je račun za obavljeni posao.", "Srdačan pozdrav,", "Ponuda", "Račun"}},
        {"hu",
         {"Ügyfél", "Kedves {name}!", "Köszönjük érdeklődését. Mellékelten küldjük árajánlatunkat a kért munkára.",
          "Köszönjük megrendelését. Mellékelten küldjük az elvégzett munka számláját.", "Üdvözlettel:", "Árajánlat",
          "Számla"}},
        {"lt",
         {"Klientas", "Gerb. {name},", "Dėkojame už susidomėjimą. Prisegame mūsų pasiūlymą prašomam darbui.",
          "Dėkojame, kad pasirinkote mus. Prisegame sąskaitą už atliktą darbą.", "Pagarbiai,", "Pasiūlymas",
          "Sąskaita faktūra"}},
        {"lv",
         {"Klients", "Cienījamais/ā {name},",
          "Paldies par interesi. Pielikumā ir mūsu piedāvājums pieprasītajam darbam.",
          "Paldies par sadarbību. Pielikumā ir rēķins par paveikto darbu.", "Ar cieņu,", "Piedāvājums", "Rēķins"}},
        {"ro",
         {"Client", "Stimate/ă {name},",
          "Vă mulțumim pentru interes. Atașat găsiți oferta noastră pentru lucrarea solicitată.",
          "Vă mulțumim pentru colaborare. Atașat găsiți factura pentru lucrarea efectuată.", "Cu stimă,", "Ofertă",
          "Factură"}},
        {"sk",
         {"Zákazník", "Vážený/á {name},", "Ďakujeme za Váš záujem. V prílohe nájdete našu ponuku na požadované práce.",
          "Ďakujeme za Vašu objednávku. V prílohe nájdete faktúru za vykonané práce.", "S pozdravom,", "Ponuka",
          "Faktúra"}},
        {"sl",
         {"Stranka", "Spoštovani/a {name},", "Hvala za vaše zanimanje. V prilogi je naša ponudba za zahtevano delo.",
          "Hvala za zaupanje. V prilogi je račun za opravljeno delo.", "Lep pozdrav,", "Ponudba", "Račun"}},
        {"sv",
         {"Kund", "Hej {name},", "Tack för ditt intresse. Bifogat finns vår offert för det efterfrågade arbetet.",
          "Tack för uppdraget. Bifogat finns fakturan för det utförda arbetet.", "Med vänliga hälsningar,", "Offert",
          "Faktura"}},
        {"ja",
         {"お客様", "{name} 様", "お問い合わせいただきありがとうございます。ご依頼の作業のお見積書を添付いたします。",
          "ご利用いただきありがとうございます。実施した作業の請求書を添付いたします。", "よろしくお願いいたします。",
          "見積書", "請求書"}},
    };
    return texts;
}

}  // namespace

// Blank means empty or only whitespace for the names and the number; each blank has its own
// fallback, so no argument combination is rejected.
DocumentEmailText documentEmailText(const QString& customerName, const QString& companyName,
                                    const QString& documentNumber, bool isQuote, const QString& language) {
    const QHash<QString, EmailTexts>& all = emailTexts();
    // Checks with contains first because operator[] on a const QHash gives a default-constructed
    // row for a missing key, which here would mean null pointers and an empty mail. The operator
    // returns by value, so t is bound to a temporary copy that the const reference keeps alive
    // until the function returns.
    const EmailTexts& t = all.contains(language) ? all[language] : all[QStringLiteral("en")];
    // With "de" and a name of two spaces this gives "Kunde", and the greeting becomes "Guten Tag
    // Kunde,".
    const QString name = customerName.trimmed().isEmpty() ? QString::fromUtf8(t.customer) : customerName.trimmed();
    // The replacement runs on the converted copy, so the table's template is untouched. Inserted
    // text is not searched again, so a name that itself contains the marker stays as typed.
    const QString greeting = QString::fromUtf8(t.greeting).replace(QStringLiteral("{name}"), name);
    const QString line = QString::fromUtf8(isQuote ? t.quote : t.invoice);
    DocumentEmailText out;
    // Plain text with an empty line between the three parts. It ends with the closing phrase; no
    // sender name is added after it.
    out.body = greeting + QStringLiteral("\n\n") + line + QStringLiteral("\n\n") + QString::fromUtf8(t.closing);
    // Uses the same flag as the paragraph above, so subject and body name the same kind of
    // document.
    out.subject = QString::fromUtf8(isQuote ? t.quoteWord : t.invoiceWord);
    // The company name takes precedence and the number is used only without one. For a German
    // invoice, company "Nord" and number "17" give "Rechnung - Nord"; a blank company gives
    // "Rechnung 17"; with both blank the subject is just "Rechnung".
    if (!companyName.trimmed().isEmpty())
        out.subject += QStringLiteral(" - ") + companyName.trimmed();
    else if (!documentNumber.trimmed().isEmpty())
        out.subject += QLatin1Char(' ') + documentNumber;
    return out;
}

}  // namespace qw
