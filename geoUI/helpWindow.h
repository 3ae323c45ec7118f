#pragma once
// The program's own help window: the HTML help file, opened at its table of contents.

#include <QWidget>

class QTextBrowser;

namespace geoui {

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);
    // Shows the file at its contents ("#contents"); false when the file does not exist.
    bool showContents(const QString& helpFile);
    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

}  // namespace geoui
