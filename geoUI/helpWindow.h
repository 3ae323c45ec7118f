#pragma once
// The program's own help window: the HTML help file, opened at its table of contents.

#include <QWidget>

class QTextBrowser;

namespace geoui {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    // Shows the file at its contents ("#contents"); false when the file does not exist.
    bool showContents(const QString& helpFile);
    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

}  // namespace geoui
