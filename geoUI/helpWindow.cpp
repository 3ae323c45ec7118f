/*
 * A separate top-level window that shows a local HTML file in a text browser and can be called up
 * again while it is already open.
 */
#include "helpWindow.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace geoui {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Depthforge help"));
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(760, 820);
}

bool HelpWindow::showContents(const QString& helpFile) {
    const QFileInfo info(helpFile);
    // A folder or a missing file leaves the window as it was, hidden or showing its last page.
    if (!info.isFile()) return false;
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    browser_->setSource(url);
    browser_->scrollToAnchor(QStringLiteral("contents"));
    show();
    // An open window may lie behind others, and show() alone would not bring it forward.
    raise();
    activateWindow();
    return true;
}

}  // namespace geoui
