#pragma once
// What the editor remembers between runs (QSettings, organisation "Vantor Ltd",
// application "Depthforge": the registry on Windows, an ini file under the user's
// configuration folder elsewhere): the UTM zone and degrees choice, the import limits,
// the folders last opened from and saved to, the window's geometry and splitters, the
// recent files, and the bound on the undo history's memory. Tests point QSettings at a
// folder of their own (QSettings::setPath) so that nothing reaches the user's settings.

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "colourScheme.h"
#include "isobaths.h"
#include "reliefShading.h"

namespace geoui {

class EditorSettings {
public:
    EditorSettings();

    QString zone() const;
    bool positionsInDegrees() const;
    void setLocation(const QString& zone, bool positionsInDegrees);

    // The two limit edits as typed; empty when never saved.
    QString maxImportDepth() const;
    QString maxImportHeight() const;
    void setImportLimits(const QString& maxDepth, const QString& maxHeight);

    QString openFolder() const;
    void setOpenFolder(const QString& folder);
    QString saveFolder() const;
    void setSaveFolder(const QString& folder);

    QByteArray windowGeometry() const;
    QByteArray columnsState() const;
    QByteArray sectionsState() const;
    void setWindowLayout(const QByteArray& geometry, const QByteArray& columns, const QByteArray& sections);

    // The view options: shaded relief on or off, and its sun and exaggeration (defaults
    // for values out of their ranges).
    bool shadedRelief() const;
    geo::ReliefShading shading() const;
    void setView(bool shadedRelief, const geo::ReliefShading& shading);
    // The colour range and palette ("view/colourRange", "view/palette" in their command-line
    // text); the specified ones for anything unreadable.
    geo::ColourScheme colourScheme() const;
    void setColourScheme(const geo::ColourScheme& scheme);
    // The isobaths: on or off ("view/isobaths") and their levels ("view/isobathInterval",
    // "view/isobathDepths" with a decimal point); every 5 m by default.
    bool isobaths() const;
    geo::ContourLevels isobathLevels() const;
    void setIsobaths(bool on, const geo::ContourLevels& levels);

    // Most recent first, at most kRecentFiles.
    static constexpr int kRecentFiles = 8;
    QStringList recentFiles() const;
    void addRecentFile(const QString& path);
    void removeRecentFile(const QString& path);

    // The undo history's memory bound in bytes ("history/memoryLimitMB", default 1024).
    std::int64_t historyMemoryLimit() const;

private:
    QSettings settings_;
};

}  // namespace geoui
