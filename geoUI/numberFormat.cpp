/*
 * Narrows the system locale's decimal separator to one char; U+066B, for example, becomes a point.
 */
#include "numberFormat.h"

#include <QLocale>
#include <QString>

namespace geoui {

geo::NumberFormat systemNumberFormat() {
    const QString point = QLocale::system().decimalPoint();
    return {point.size() == 1 && point[0].unicode() < 128 ? point[0].toLatin1() : '.'};
}

}  // namespace geoui
