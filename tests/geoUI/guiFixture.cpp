#include "guiFixture.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

#include "mainForm.h"
#include "splashFormUnit.h"

namespace geoui::test {

void GuiTest::SetUp() {
    ASSERT_TRUE(work.isValid());
    previousDir = QDir::currentPath();
    QDir::setCurrent(work.path());
}

void GuiTest::TearDown() {
    program.reset();
    QDir::setCurrent(previousDir);
}

TMainForm& GuiTest::start(bool withStartupFile) {
    if (withStartupFile) {
        EXPECT_TRUE(QFile::copy(QStringLiteral(DF_SHARED_DATA_DIR "/GB-IRL.csv"), work.filePath("GB-IRL.csv")));
    }
    program = std::make_unique<TDepthforge>(prompt);
    return program->mainForm();
}

void GuiTest::showAndWaitForFirstImage() {
    program->show(false);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&program->mainForm()));
    QTRY_VERIFY_WITH_TIMEOUT(program->splashForm() == nullptr, 5000);
}

QString GuiTest::writeFile(const QString& name, const std::string& text) {
    const QString path = work.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

void GuiTest::openRaster(const QString& path) {
    prompt.fileAnswers.push_back(path);
    program->mainForm().btOpenFile->click();
}

}  // namespace geoui::test
