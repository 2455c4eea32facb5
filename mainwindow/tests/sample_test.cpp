// The bundled sample the way a newcomer meets it through tools/run: the alias "dBASE Files"
// set up by tools/sample-alias, samples/paper.dbf opened, shown and converted. With
// COMMANDS_SCREENSHOT set to a file path, the window is saved there as a PNG once the first
// record has been converted (the README's picture is made so, under xvfb-run).
#include "CommandsWindow.h"

#include "AliasConfig.h"
#include "DataSet.h"
#include "Environment.h"
#include "EventLoop.h"
#include "Files.h"
#include "Process.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTest>

namespace {

const std::string kSamples = SAMPLES_DIR;

// Runs tools/sample-alias with DBENGINE_CONFIG set to `userConfig` and returns what it
// printed: the configuration to start the window with.
std::string SampleAlias(const std::string& userConfig, const std::string& output) {
    const testsupport::TProcessResult r = testsupport::RunProcess(
        REPOSITORY_DIR "/tools/sample-alias", {output}, "", {"DBENGINE_CONFIG=" + userConfig});
    EXPECT_EQ(r.status, 0) << r.errors;
    return QByteArray::fromStdString(r.output).trimmed().toStdString();
}

// The same folder, however its path is written.
bool SameFolder(const std::string& a, const std::string& b) {
    return QDir(QFile::decodeName(QByteArray::fromStdString(a))) ==
           QDir(QFile::decodeName(QByteArray::fromStdString(b)));
}

using Sample = CommandsWindow;

}  // namespace

TEST_F(Sample, OpensShowsAndConvertsTheSampleTable) {
    const testsupport::TTempDir config;
    const std::string runConfig = config.File("run.ini");
    EXPECT_EQ(SampleAlias(config.File("none.ini"), runConfig), runConfig);
    const testsupport::TAliasFile aliases(runConfig);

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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget(), kPatienceMs));
        ProcessPostedEvents();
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
    const testsupport::TTempDir home;
    const std::string oldTables = home.Folder("cfg/old tables"), mine = home.Folder("mine");
    const std::string output = home.File("run.ini");

    // The user has "dBASE Files" (in another case, with blanks): their file is used, untouched.
    const std::string withAlias = home.File("cfg/with.ini");
    testsupport::WriteFile(withAlias, "; mine\n[ dbase files ]\nPATH=" + mine + "\n");
    EXPECT_EQ(SampleAlias(withAlias, output), withAlias);
    EXPECT_FALSE(QFile::exists(QFile::decodeName(QByteArray::fromStdString(output))));

    // The user has other aliases, one with a relative folder: kept, and still found.
    const std::string others = home.File("cfg/others.ini");
    testsupport::WriteFile(others, "[Archive]\nPATH = old tables\n");
    EXPECT_EQ(SampleAlias(others, output), output);
    const testsupport::TAliasFile aliases(output);
    EXPECT_TRUE(SameFolder(AliasFolder("dBASE Files"), kSamples)) << AliasFolder("dBASE Files");
    EXPECT_TRUE(SameFolder(AliasFolder("Archive"), oldTables)) << AliasFolder("Archive");
}
