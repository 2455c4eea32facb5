// Speed of the window's commands as a person meets it, on a generated table of 1,000,000
// records: "Table" until the grid has painted its rows and the navigator is enabled; "Last"
// and "First" from the navigator; scrolling the grid (Page Down, and dragging the scroll bar's
// thumb) until it has repainted; "簡轉繁" on a record whose LWTM fills its 254 bytes with code
// pairs, alone and with the two texts repainted. Each figure is taken over several runs, in
// milliseconds (for "簡轉繁", microseconds), measured with a steady clock around the real
// button or key and a synchronous repaint. Not a test: it prints the figures (first run,
// median, 99th percentile and maximum).
//
//     commands_bench [--keep DIR]
//
// The table is written to a temporary folder (or DIR, reused when it holds it). Runs headless
// unless QT_QPA_PLATFORM says otherwise, in code page 950 unless the locale says otherwise.
#include "Application.h"
#include "DataSet.h"
#include "MillionTable.h"
#include "Unit1.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using milliontable::kFullRecord;
using milliontable::kLwtm;
using milliontable::kRecords;

using Clock = std::chrono::steady_clock;

struct Figures {
    std::vector<double> samples;  // in the order measured
    void add(double v) { samples.push_back(v); }
    double quantile(double q) const {
        std::vector<double> sorted = samples;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))];
    }
};

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Presses "Open DBF file" and types `path` into the dialog while it is open.
void choose(TForm1& form, const std::string& path) {
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        timer.stop();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QApplication::setActiveWindow(dialog);
        edit->setFocus();
        edit->setText(QString::fromStdString(path));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    timer.start(5);
    QTest::mouseClick(form.Button1->Widget(), Qt::LeftButton);
}

// Runs `action` and then paints the grid's rows at once, as the screen would show them.
double timed(TForm1& form, const std::function<void()>& action) {
    QTableView* view = form.DBGrid1->View();
    const auto start = Clock::now();
    action();
    QApplication::processEvents();
    view->viewport()->repaint();
    return millisecondsSince(start);
}

void report(const char* what, const Figures& f, const char* unit = "ms", double scale = 1) {
    std::printf("%-56s first %7.3f  median %7.3f  p99 %7.3f  max %7.3f %s  (%zu runs)\n", what,
                f.samples.front() * scale, f.quantile(0.5) * scale, f.quantile(0.99) * scale,
                f.quantile(1.0) * scale, unit, f.samples.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("LC_ALL")) qputenv("LC_ALL", "zh_TW.Big5");
    std::filesystem::path folder;
    bool keep = false;
    if (argc == 3 && std::strcmp(argv[1], "--keep") == 0) {
        folder = argv[2];
        keep = true;
    } else {
        folder = std::filesystem::temp_directory_path() / ("commands_bench." + std::to_string(::getpid()));
    }
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "million.dbf").string();
    const auto start = Clock::now();
    if (milliontable::WriteUnlessPresent(path))
        std::printf("generated %s: %u records, %.0f MB, in %.1f s\n", path.c_str(), kRecords,
                    static_cast<double>(milliontable::FileSize()) / 1e6, millisecondsSince(start) / 1000);
#ifdef NDEBUG
    std::printf("build: optimised; platform %s; code page from LC_ALL=%s\n",
                qgetenv("QT_QPA_PLATFORM").constData(), qgetenv("LC_ALL").constData());
#else
    std::printf("build: DEBUG, figures are not representative\n");
#endif

    Application->Initialize();
    auto* form = new TForm1(Application);
    form->Show();
    QTest::qWait(50);

    Figures table;
    for (int run = 0; run < 10; ++run) {
        choose(*form, path);  // closes the table opened by the previous run
        QApplication::processEvents();
        double ms = timed(*form, [&] { form->Button4->Click(); });
        if (!form->DBNavigator1->Button(TNavigateBtn::nbLast)->isEnabled() ||
            form->DBGrid1->View()->model()->rowCount() == 0) {
            std::fprintf(stderr, "commands_bench: \"Table\" did not show the table\n");
            return 1;
        }
        table.add(ms);
    }
    report("\"Table\": grid painted, navigator enabled", table);

    Figures last, first;
    for (int run = 0; run < 10; ++run) {
        last.add(timed(*form, [&] {
            QTest::mouseClick(form->DBNavigator1->Button(TNavigateBtn::nbLast), Qt::LeftButton);
        }));
        if (form->TableMain->RecNo() != static_cast<int>(kRecords)) {
            std::fprintf(stderr, "commands_bench: \"Last\" did not reach the last record\n");
            return 1;
        }
        first.add(timed(*form, [&] {
            QTest::mouseClick(form->DBNavigator1->Button(TNavigateBtn::nbFirst), Qt::LeftButton);
        }));
    }
    report("\"Last\" (navigator), grid repainted", last);
    report("\"First\" (navigator), grid repainted", first);

    Figures pageDown;
    QTableView* view = form->DBGrid1->View();
    for (int run = 0; run < 200; ++run) {
        pageDown.add(timed(*form, [&] { QTest::keyClick(view, Qt::Key_PageDown); }));
    }
    report("Page Down in the grid, repainted", pageDown);

    Figures drag;
    auto* scroll = form->DBGrid1->Widget()->findChild<QScrollBar*>(QStringLiteral("scroll"));
    std::mt19937 random(7);
    for (int run = 0; run < 200; ++run) {
        const int to = static_cast<int>(random() % kRecords);
        drag.add(timed(*form, [&] { scroll->setSliderPosition(to); }));
    }
    report("scroll bar thumb dragged to a random place, repainted", drag);

    form->TableMain->SetRecNo(kFullRecord);
    QApplication::processEvents();
    Figures convert;
    for (int run = 0; run < 2000; ++run) {
        const auto start = Clock::now();
        form->Button3->Click();
        convert.add(millisecondsSince(start));
    }
    if (form->Label1->Caption().size() != static_cast<std::size_t>(kLwtm) ||
        form->Edit1->Text().size() != static_cast<std::size_t>(kLwtm)) {
        std::fprintf(stderr, "commands_bench: \"簡轉繁\" did not read the full field\n");
        return 1;
    }
    report("\"簡轉繁\" on a 254-byte LWTM (Label1 and Edit1 set)", convert, "us", 1000);
    Figures painted;
    for (int run = 0; run < 200; ++run) {
        const auto start = Clock::now();
        form->Button3->Click();
        form->Label1->Widget()->repaint();
        form->Edit1->Widget()->repaint();
        painted.add(millisecondsSince(start));
    }
    report("\"簡轉繁\", then Label1 and Edit1 repainted", painted, "us", 1000);

    delete form;
    if (!keep) std::filesystem::remove_all(folder);
    return 0;
}
