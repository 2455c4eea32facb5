// Speed of TDBGrid on a generated dBASE table of 1,000,000 records (about 50 MB): opening
// the table with the grid bound and drawn, jumping to the last record (Ctrl+End), and
// dragging the scroll bar to a random place, each drawn; headless.
//
//     forms_grid_bench [google benchmark flags]
#include "Application.h"
#include "DBGrid.h"
#include "DataSource.h"
#include "Form.h"
#include "Table.h"

#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr std::uint32_t kRecords = 1000000;
constexpr int kNameWidth = 8;
constexpr int kTextWidth = 40;
// 1 + 8 + 40 = 49 bytes; the leading byte is dBASE's deletion mark, a space for a live record.
constexpr int kRecordLength = 1 + kNameWidth + kTextWidth;

// Set in main before the benchmarks run, since each Window reads it in its constructor.
std::string g_path;

// Writes the low byte first, as dBASE headers need: 1000000 is 0x000F4240 and becomes 40 42 0F 00.
// The bytes must lie within the string, which is not grown.
void put(std::string& s, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// NAME C(8) with the record's number, LWTM C(40) with GB2312 text.
void generate(const std::string& path) {
    // The file header, two field descriptors of 32 bytes and the closing byte make 97 bytes, so
    // record n starts at 97 + 49 * (n - 1).
    const std::size_t headerLength = 32 + 32 * 2 + 1;
    std::string header(headerLength, '\0');
    header[0] = 0x03;
    header[1] = 126;
    header[2] = 1;
    header[3] = 1;
    put(header, 4, kRecords, 4);
    put(header, 8, static_cast<std::uint32_t>(headerLength), 2);
    put(header, 10, kRecordLength, 2);
    const char* names[] = {"NAME", "LWTM"};
    const int widths[] = {kNameWidth, kTextWidth};
    for (int f = 0; f < 2; ++f) {
        const std::size_t at = 32 + 32 * static_cast<std::size_t>(f);
        // Copies the four letters without a terminator; the zeros the header was filled with end
        // the name.
        std::string(names[f]).copy(&header[at], 4);
        header[at + 11] = 'C';
        header[at + 16] = static_cast<char>(widths[f]);
    }
    header[headerLength - 1] = 0x0D;
    std::ofstream out(path, std::ios::binary);
    out << header;
    // One buffer serves all records. Its spaces supply the deletion mark and the 30 bytes of LWTM
    // after the 10 bytes of text.
    std::string record(kRecordLength, ' ');
    const std::string text = "\xBC\xF2\xD7\xAA\xB7\xB1\xB2\xE2\xCA\xD4";  // 简转繁测试
    for (std::uint32_t r = 0; r < kRecords; ++r) {
        std::string name = std::to_string(r + 1);
        // Padding to the full width keeps the replacement from shortening the record; the largest
        // number, 1000000, has 7 digits and fits.
        name.resize(kNameWidth, ' ');
        record.replace(1, kNameWidth, name);
        record.replace(1 + kNameWidth, text.size(), text);
        out << record;
    }
    out << '\x1A';
}

// The form must stay the first member: the others are constructed with it as their owner, and the
// raw pointers are valid only as long as it lives.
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
        QTest::qWaitForWindowExposed(form->Widget());
    }
    void open() {
        table->Open();
        source->SetDataSet(table);
        grid->SetDataSource(source);
        draw();
    }
    // grab renders the widget at once into a pixmap, so the drawing falls within the timed part
    // and does not wait for the event loop.
    void draw() { benchmark::DoNotOptimize(grid->Widget()->grab()); }
};

void BM_OpenAndDraw(benchmark::State& state) {
    Window window;
    for (auto _ : state) {
        window.open();
        // The next round needs a closed table to open, but closing it is not part of the figure.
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
        // Going back to the first record, untimed, makes the next Ctrl+End a full jump again.
        state.PauseTiming();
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
    // The fixed seed gives the same series of places in each run, so figures can be compared.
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
    // Qt reads this variable when the application object is made, so it is set before Initialize;
    // a value from the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifndef NDEBUG
    std::fprintf(stderr, "warning: a debug build; figures are not representative\n");
#endif
    benchmark::Initialize(&argc, argv);
    Application->Initialize();
    // The folder is deleted with this object, so it has to live until the benchmarks have
    // finished.
    QTemporaryDir folder;
    g_path = folder.filePath(QStringLiteral("million.dbf")).toStdString();
    generate(g_path);
    std::printf("table: %u records of %d bytes (%.0f MB)\n", kRecords, kRecordLength,
                kRecords * double(kRecordLength) / 1e6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
