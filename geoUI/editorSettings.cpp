/*
 * Remembers the editor's choices between runs in one per-user QSettings store and turns them into
 * the types the rest of the program works with. Nothing is cached: a getter reads settings_ at
 * every call, so it sees what a setter has just written. The view setters store what they are
 * given; the checks sit in the getters, which replace a missing or unusable number by a default. A
 * key with both a getter and a setter is spelled out in each, and changing one spelling alone
 * would lose the remembered value.
 */
#include "editorSettings.h"

#include <cmath>

#include <QDir>
#include <QFileInfo>

namespace geoui {

namespace {

// Two names for one file (a relative path, a doubled separator) are one recent file.
QString canonical(const QString& path) {
    const QFileInfo info(path);
    // canonicalFilePath follows links but is empty for a file that does not exist. A vanished file
    // therefore falls back to its absolute path, with dots and doubled separators cleaned out of
    // the text alone.
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : real;
}

}  // namespace

// The names are given here, so the store does not depend on what QCoreApplication was told. They
// decide where the settings lie: with either one changed, everything remembered so far would no
// longer be found.
EditorSettings::EditorSettings()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantor Ltd"),
                QStringLiteral("Depthforge")) {}

// Empty when no zone was ever saved, as with the other text getters here.
QString EditorSettings::zone() const { return settings_.value(QStringLiteral("location/zone")).toString(); }

bool EditorSettings::positionsInDegrees() const {
    return settings_.value(QStringLiteral("location/degrees"), false).toBool();
}

void EditorSettings::setLocation(const QString& zone, bool positionsInDegrees) {
    settings_.setValue(QStringLiteral("location/zone"), zone);
    settings_.setValue(QStringLiteral("location/degrees"), positionsInDegrees);
}

QString EditorSettings::maxImportDepth() const {
    return settings_.value(QStringLiteral("import/maxDepth")).toString();
}

QString EditorSettings::maxImportHeight() const {
    return settings_.value(QStringLiteral("import/maxHeight")).toString();
}

void EditorSettings::setImportLimits(const QString& maxDepth, const QString& maxHeight) {
    settings_.setValue(QStringLiteral("import/maxDepth"), maxDepth);
    settings_.setValue(QStringLiteral("import/maxHeight"), maxHeight);
}

QString EditorSettings::openFolder() const { return settings_.value(QStringLiteral("folders/open")).toString(); }

void EditorSettings::setOpenFolder(const QString& folder) { settings_.setValue(QStringLiteral("folders/open"), folder); }

QString EditorSettings::saveFolder() const { return settings_.value(QStringLiteral("folders/save")).toString(); }

void EditorSettings::setSaveFolder(const QString& folder) { settings_.setValue(QStringLiteral("folders/save"), folder); }

// Empty, like the two states below, until setWindowLayout has run once.
QByteArray EditorSettings::windowGeometry() const {
    return settings_.value(QStringLiteral("window/geometry")).toByteArray();
}

QByteArray EditorSettings::columnsState() const {
    return settings_.value(QStringLiteral("window/columns")).toByteArray();
}

QByteArray EditorSettings::sectionsState() const {
    return settings_.value(QStringLiteral("window/sections")).toByteArray();
}

void EditorSettings::setWindowLayout(const QByteArray& geometry, const QByteArray& columns, const QByteArray& sections) {
    settings_.setValue(QStringLiteral("window/geometry"), geometry);
    settings_.setValue(QStringLiteral("window/columns"), columns);
    settings_.setValue(QStringLiteral("window/sections"), sections);
}

bool EditorSettings::shadedRelief() const { return settings_.value(QStringLiteral("view/shadedRelief"), false).toBool(); }

geo::ReliefShading EditorSettings::shading() const {
    const geo::ReliefShading defaults;
    // A missing key or text that is no number leaves ok false, and NaN fails both comparisons, so
    // each of them gives the fallback. Both bounds are allowed values: a stored sun elevation of
    // 90 is kept, while 0.5 lies below 1 and gives the default.
    auto number = [this](const char* key, double fallback, double low, double high) {
        bool ok = false;
        const double v = settings_.value(QLatin1String(key)).toDouble(&ok);
        return ok && v >= low && v <= high ? v : fallback;
    };
    geo::ReliefShading s;
    s.sunAzimuth = number("view/sunAzimuth", defaults.sunAzimuth, 0.0, 360.0);
    s.sunElevation = number("view/sunElevation", defaults.sunElevation, 1.0, 90.0);
    s.verticalExaggeration = number("view/verticalExaggeration", defaults.verticalExaggeration, 1e-3, 1e3);
    return s;
}

void EditorSettings::setView(bool shadedRelief, const geo::ReliefShading& shading) {
    settings_.setValue(QStringLiteral("view/shadedRelief"), shadedRelief);
    settings_.setValue(QStringLiteral("view/sunAzimuth"), shading.sunAzimuth);
    settings_.setValue(QStringLiteral("view/sunElevation"), shading.sunElevation);
    settings_.setValue(QStringLiteral("view/verticalExaggeration"), shading.verticalExaggeration);
}

geo::ColourScheme EditorSettings::colourScheme() const {
    geo::ColourScheme scheme;
    const std::string range = settings_.value(QStringLiteral("view/colourRange")).toString().toStdString();
    // The assignment happens only after the parse has succeeded, so a refused text leaves the
    // scheme's own default range in place.
    try {
        scheme.range = geo::parseColourRange(range);
    } catch (const geo::Refusal&) {  // none remembered, or not a range: the default
    }
    const std::string palette = settings_.value(QStringLiteral("view/palette")).toString().toStdString();
    // The palette is judged apart from the range: one of them being unreadable does not reset the
    // other.
    if (const std::optional<geo::Palette> p = geo::parsePalette(palette)) scheme.palette = *p;
    return scheme;
}

void EditorSettings::setColourScheme(const geo::ColourScheme& scheme) {
    settings_.setValue(QStringLiteral("view/colourRange"), QString::fromStdString(geo::colourRangeText(scheme.range)));
    settings_.setValue(QStringLiteral("view/palette"), QString::fromStdString(std::string(geo::paletteName(scheme.palette))));
}

bool EditorSettings::isobaths() const { return settings_.value(QStringLiteral("view/isobaths"), false).toBool(); }

// The interval and the single depths are checked separately. A stored interval of -2, 0 or "abc"
// becomes 5, while depths that can be read are still used.
geo::ContourLevels EditorSettings::isobathLevels() const {
    geo::ContourLevels levels{5.0, {}};
    bool ok = false;
    const double interval = settings_.value(QStringLiteral("view/isobathInterval"), 5.0).toDouble(&ok);
    if (ok && std::isfinite(interval) && interval > 0) levels.interval = interval;
    // Depths that cannot be parsed are dropped as a whole, which leaves the interval alone to give
    // the levels.
    try {
        levels.levels = geo::parseContourLevels(
            settings_.value(QStringLiteral("view/isobathDepths")).toString().toStdString(), geo::NumberFormat{});
    } catch (const std::exception&) {
        levels.levels.clear();
    }
    return levels;
}

void EditorSettings::setIsobaths(bool on, const geo::ContourLevels& levels) {
    settings_.setValue(QStringLiteral("view/isobaths"), on);
    settings_.setValue(QStringLiteral("view/isobathInterval"), levels.interval);
    // Written with the same default NumberFormat that isobathLevels parses with, not the user's.
    // The two must stay alike, or a list saved under one system number format could be misread
    // under another.
    settings_.setValue(QStringLiteral("view/isobathDepths"),
                       QString::fromStdString(geo::contourLevelsText(levels.levels, geo::NumberFormat{})));
}

QStringList EditorSettings::recentFiles() const {
    return settings_.value(QStringLiteral("recentFiles")).toStringList();
}

// Moves the file to the front, whether or not it was listed. With eight files remembered, a new
// one makes nine and the last is dropped; one already listed is taken out first, so the count
// stays at eight.
void EditorSettings::addRecentFile(const QString& path) {
    const QString file = canonical(path);
    QStringList files = recentFiles();
    files.removeAll(file);
    files.prepend(file);
    while (files.size() > kRecentFiles) files.removeLast();
    settings_.setValue(QStringLiteral("recentFiles"), files);
}

// Takes the path out both as given and in its canonical form. A listed file that has since
// vanished may no longer resolve to the name it was stored under, and then only the text as given
// matches the entry.
void EditorSettings::removeRecentFile(const QString& path) {
    QStringList files = recentFiles();
    files.removeAll(path);
    files.removeAll(canonical(path));
    settings_.setValue(QStringLiteral("recentFiles"), files);
}

std::int64_t EditorSettings::historyMemoryLimit() const {
    bool ok = false;
    const qint64 megabytes = settings_.value(QStringLiteral("history/memoryLimitMB"), 1024).toLongLong(&ok);
    // The setting is in megabytes and the result in bytes: the default 1024 gives 1024 * 1024 *
    // 1024 = 1,073,741,824. Zero, a negative number or unreadable text counts as 1024, so the
    // bound cannot be switched off that way.
    return (ok && megabytes > 0 ? megabytes : 1024) * 1024 * 1024;
}

}  // namespace geoui
