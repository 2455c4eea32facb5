// The bundled sample the way a newcomer meets it through tools/run: the alias "dBASE Files"
// set up by tools/sample-alias, samples/paper.dbf opened, shown and converted. With
// COMMANDS_SCREENSHOT set to a file path, the window is saved there as a PNG once the first
// record has been converted (the README's picture is made so, under xvfb-run).
#include "CommandsWindow.h"

#include "AliasConfig.h"
#include "DataSet.h"
#include "Process.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

namespace {

const std::string kSamples = SAMPLES_DIR;

// Runs tools/sample-alias with DBENGINE_CONFIG set to `userConfig` and returns what it
// printed: the configuration to start the window with.
std::string SampleAlias(const QString& userConfig, const QString& output) {
    const testsupport::TProcessResult r = testsupport::RunProcess(
        REPOSITORY_DIR "/tools/sample-alias", {QFile::encodeName(output).toStdString()}, "",
        {"DBENGINE_CONFIG=" + QFile::encodeName(userConfig).toStdString()});
    EXPECT_EQ(r.status, 0) << r.errors;
    return QByteArray::fromStdString(r.output).trimmed().toStdString();
}

void Write(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

using Sample = CommandsWindow;

}  // namespace

TEST_F(Sample, OpensShowsAndConvertsTheSampleTable) {
    QTemporaryDir config;
    const QString runConfig = config.filePath(QStringLiteral("run.ini"));
    EXPECT_EQ(SampleAlias(config.filePath(QStringLiteral("none.ini")), runConfig), runConfig.toStdString());
    qputenv("DBENGINE_CONFIG", QFile::encodeName(runConfig));

    Choose(kSamples + "/paper.dbf");
    EXPECT_EQ(form->Caption(), "paper");
    Press(form->Button4);
    EXPECT_EQ(form->TableMain->RecordCount(), 300);
    EXPECT_GT(GridRows(), 10);
    Press(form->Button3);
    EXPECT_EQ(Hex(form->Label1->Caption()), "BC F2 D7 AA B7 B1");
    EXPECT_EQ(Hex(form->Edit1->Text()), "C2 B2 C2 E0 C1 63");

    const QString shot = qEnvironmentVariable("COMMANDS_SCREENSHOT");
    if (!shot.isEmpty()) {
        QTest::qWait(200);
        EXPECT_TRUE(form->Widget()->grab().save(shot, "PNG")) << shot.toStdString();
    }

    Press(form->Button2);
    EXPECT_EQ(form->Label2->Caption(), "Query");
    EXPECT_EQ(form->QueryPaper->RecordCount(), 300);
    PressNavigator(TNavigateBtn::nbNext);
    Press(form->Button3);
    EXPECT_EQ(form->Label1->Caption(), "Conversion of GB2312 text to Big5 & back");
}

TEST(SampleAlias, KeepsTheUsersAliasAndOtherwiseAddsItToTheUsersOthers) {
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("cfg/old tables")));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("mine")));
    const QString output = home.filePath(QStringLiteral("run.ini"));

    // The user has "dBASE Files" (in another case, with blanks): their file is used, untouched.
    const QString withAlias = home.filePath(QStringLiteral("cfg/with.ini"));
    Write(withAlias, "; mine\n[ dbase files ]\nPATH=" + QFile::encodeName(home.filePath("mine")) + "\n");
    EXPECT_EQ(SampleAlias(withAlias, output), withAlias.toStdString());
    EXPECT_FALSE(QFile::exists(output));

    // The user has other aliases, one with a relative folder: kept, and still found.
    const QString others = home.filePath(QStringLiteral("cfg/others.ini"));
    Write(others, "[Archive]\nPATH = old tables\n");
    EXPECT_EQ(SampleAlias(others, output), output.toStdString());
    qputenv("DBENGINE_CONFIG", QFile::encodeName(output));
    EXPECT_EQ(QDir(QString::fromStdString(AliasFolder("dBASE Files"))),
              QDir(QString::fromStdString(kSamples)));
    EXPECT_EQ(QDir(QString::fromStdString(AliasFolder("Archive"))), QDir(home.filePath("cfg/old tables")));
    qunsetenv("DBENGINE_CONFIG");
}
