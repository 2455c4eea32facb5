// Speed of TDBGrid on a generated dBASE table of 1,000,000 records (about 50 MB): opening
// the table with the grid bound and drawn, jumping to the last record (Ctrl+End), and
// dragging the scroll bar to a random place, each drawn; headless.
//
//     forms_grid_bench [google benchmark flags]
#include "Application.h"
#include "DBGrid.h"
#include "DataSource.h"
#include "TableFixtures.h"
#include "Form.h"
#include "Table.h"

#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kRecords = 1000000;
// NAME C(8) with the record's number, LWTM C(40) with GB2312 text.
const std::vector<testsupport::TFieldSpec> kFields = {{"NAME", 'C', 8}, {"LWTM", 'C', 40}};

// Filled in by main before the benchmarks run, since each Window passes it to its table on
// construction.
std::string g_path;

// Writes the table through a callback that fills one record at a time. Record indexes start at 0
// but names start at 1, so index 999999 becomes "1000000", seven characters in the eight-wide
// NAME.
void generate(const std::string& path) {
    const std::string text = "\xBC\xF2\xD7\xAA\xB7\xB1\xB2\xE2\xCA\xD4";  // 简转繁测试
    testsupport::WriteTable(path, kFields, kRecords, [&](std::uint32_t r, testsupport::TRecord& record) {
        record.Set(0, std::to_string(r + 1));
        record.Set(1, text);
    });
}

// The form must stay the first member: members are initialised in declaration order, and the three
// below take form.get(). Window never deletes them itself.
struct Window {
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
    TTable* table = new TTable(form.get());
    TDataSource* source = new TDataSource(form.get());
    TDBGrid* grid = new TDBGrid(form.get());

    Window() {
        form->SetBounds(0, 0, 696, 480);
        grid->SetParent(form.get());
        grid->SetBounds(20, 65, 397, 248);
        table->SetTableName(g_path);
        form->Show();
        // Stops the whole program, as drawing times for a window that never appeared would mean
        // nothing.
        if (!QTest::qWaitForWindowExposed(form->Widget())) {
            std::fprintf(stderr, "forms_grid_bench: the window was never shown\n");
            std::exit(1);
        }
    }
    // Called once per iteration by BM_OpenAndDraw on the same Window, so after the first pass the
    // source and grid are handed the pointers they already hold.
    void open() {
        table->Open();
        source->SetDataSet(table);
        grid->SetDataSource(source);
        draw();
    }
    // grab() paints the widget into a pixmap before it returns, which keeps the painting inside
    // the timed section.
    void draw() { benchmark::DoNotOptimize(grid->Widget()->grab()); }
};

void BM_OpenAndDraw(benchmark::State& state) {
    Window window;
    for (auto _ : state) {
        window.open();
        // Closing is left out of the time, but it has to happen so that the next open() starts
        // from a closed table.
        state.PauseTiming();
        window.table->Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAndDraw)->Unit(benchmark::kMillisecond);

void BM_LastAndDraw(benchmark::State& state) {
    Window window;
    window.open();
    for (auto _ : state) {
        QTest::keyClick(window.grid->View(), Qt::Key_End, Qt::ControlModifier);
        window.draw();
        state.PauseTiming();
        // Goes back to the start untimed; otherwise the next Ctrl+End would begin on the last
        // record and have nowhere to jump.
        window.table->First();
        state.ResumeTiming();
    }
    if (window.table->RecNo() != 1) state.SkipWithError("First did not come back");
}
BENCHMARK(BM_LastAndDraw)->Unit(benchmark::kMillisecond);

void BM_DragAndDraw(benchmark::State& state) {
    Window window;
    window.open();
    auto* scroll = window.grid->Widget()->findChild<QScrollBar*>();
    // The fixed seed gives the same sequence of places on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> place(0, static_cast<int>(kRecords) - 1);
    for (auto _ : state) {
        scroll->setSliderPosition(place(random));
        window.draw();
    }
}
BENCHMARK(BM_DragAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before the application is initialised, because Qt reads it at start-up; a platform
    // already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifndef NDEBUG
    std::fprintf(stderr, "warning: a debug build; figures are not representative\n");
#endif
    benchmark::Initialize(&argc, argv);
    Application->Initialize();
    // Deletes the folder and the table in it when main returns, so it must outlive the benchmarks.
    QTemporaryDir folder;
    g_path = folder.filePath(QStringLiteral("million.dbf")).toStdString();
    generate(g_path);
    std::printf("table: %u records of %d bytes (%.0f MB)\n", kRecords, testsupport::RecordLength(kFields),
                static_cast<double>(testsupport::TableFileSize(kFields, kRecords)) / 1e6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
