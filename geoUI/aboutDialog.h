#pragma once
// The About box: product name, version and build read from the program file.

#include <QDialog>

class QLabel;
class QPushButton;

namespace geoui {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // programFile: the file whose version block is shown (the running program).
    explicit AboutDialog(QWidget* parent = nullptr, QString programFile = {});

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString programFile_;
    QLabel* versionLabel_;   // lbVersion
    QLabel* buildLabel_;     // lbBuild
    QPushButton* okButton_;  // OKButton
};

}  // namespace geoui
