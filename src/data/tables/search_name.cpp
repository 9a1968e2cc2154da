#include "data/tables/search_name.h"

#include <QRegularExpression>

namespace qw {

QString searchNameOf(const QString& name) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return QString(name).replace(blanks, QStringLiteral("_")).toLower();
}

}  // namespace qw
