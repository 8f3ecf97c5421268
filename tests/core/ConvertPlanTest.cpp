/*
 * Checks that planning a conversion in two ways, with the whole plan made first or with items
 * handed on as they are settled, tells the caller the same things, and that items can leave while
 * files are still being found. Each case builds a temporary tree, turns its arguments into a
 * PlanRequest and runs cli::planConversion, whose callbacks record what they are told. The first
 * test compares two complete records; the second watches the order in which the callbacks come.
 * The files hold plain text, as the tests look at the plan and convert nothing.
 */
#include "Fixtures.h"
#include "QtPrinters.h"

#include "cli/ConvertPlan.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace thumbrix;

namespace {

// Every file named, made with the modification time given in minutes after a fixed moment.
struct Tree {
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    // A failed ASSERT leaves only this function, not the test that called it: the failure is
    // recorded and the test goes on with its next statement.
    void add(const QString& name, int minutes = 0)
    {
        // The parent folders must exist before the file can be written: for w/d1/a.jpg this makes
        // w/d1.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(name)).path()));
        ASSERT_TRUE(fixtures::writeFile(path(name), "bytes"));
        QFile file(path(name));
        // setFileTime needs an open file, and ReadWrite opens it without cutting its content. The
        // time is set last because writing moves it to the present; minutes of -1 and 1 become
        // 11:59 and 12:01.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(
            QDateTime(QDate(2020, 1, 1), QTime(12, 0)).addSecs(60 * minutes), QFileDevice::FileModificationTime));
    }
};

// What one planning run tells its caller, gathered so that two runs compare with a single ==.
// Order counts, since the lists compare element by element.
struct Told {
    std::vector<std::pair<QString, QString>> items; // source, output
    QStringList passedOver, failures;
    std::size_t upToDate = 0;
    bool operator==(const Told&) const = default;
};

// GoogleTest finds this through the namespace of its argument, so it must stay in the one that
// holds Told.
void PrintTo(const Told& t, std::ostream* os)
{
    for (const auto& [source, output] : t.items)
        *os << "\n  " << source.toStdString() << " -> " << output.toStdString();
    *os << "\n  passed over: " << t.passedOver.join("; ").toStdString()
        << "\n  failures: " << t.failures.join("; ").toStdString() << "\n  up to date: " << t.upToDate;
}

// The request is taken by value: setting wholeFirst leaves the caller's copy as it was, and one
// request serves both runs.
Told plan(cli::PlanRequest request, bool wholeFirst)
{
    request.wholeFirst = wholeFirst;
    Told told;
    // The callbacks hold told by reference, so they are good only during this call. The bool that
    // comes with a passed-over line is dropped and takes no part in the comparison.
    const cli::PlanOutput output { [&](BatchItem item) { told.items.emplace_back(item.source, item.output); },
        [&](const QString& line, bool) { told.passedOver << line; },
        [&](const QString& line) { told.failures << line; } };
    // The same fixed time for both runs, so that nothing taken from the clock can make them
    // differ.
    const auto clock = [] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); };
    told.upToDate = cli::planConversion(request, output, clock);
    return told;
}

} // namespace

// Handing items on as they are settled gives what a plan made whole gives: the same items in the
// same order, the same words, the same count of files up to date.
TEST(ConvertPlan, StreamedGivesWhatTheWholePlanGives)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> files; // name, minutes
        std::vector<const char*> links; // "link=target"
        std::vector<const char*> arguments; // below the tree
        const char* into; // every output into this folder, or beside its source
        bool mirror, update;
        // Keeps two plans that agree but are both wrong from passing. In the second case five
        // files leave three items, a.jpg, z.jpg and tx_q.bmp: the other two are outputs of a.jpg
        // and z.jpg, while no q stands beside tx_q.bmp.
        std::size_t items; // how many the plan keeps
    };
    // The minutes matter to the --update cases. In "--update into one folder", b/x.jpg at 1 is
    // newer than out/tx_x.bmp at 0 and is kept, while a/x.jpg and b/y.jpg at -1 are older than
    // their outputs, so one item is left.
    const Case cases[] = {
        { "sources in many folders write one output, and a list entry after the walk too",
            { { "w/d1/a.jpg", 0 }, { "w/d2/a.jpg", 0 }, { "w/d2/a.png", 0 }, { "z/a.bmp", 0 } }, {},
            { "w", "z/a.bmp" }, "out", false, false, 4 },
        { "outputs of earlier and of later files among the walked ones",
            { { "w/a.jpg", 0 }, { "w/tx_a.bmp", 0 }, { "w/tx_z.bmp", 0 }, { "w/z.jpg", 0 }, { "w/tx_q.bmp", 0 } },
            {}, { "w" }, nullptr, false, false, 3 },
        { "a walked file that a later list entry writes",
            { { "w/o/tx_b.bmp", 0 }, { "w/c.jpg", 0 }, { "x/b.jpg", 0 } }, {}, { "w", "x/b.jpg" }, "w/o", true,
            false, 2 },
        { "a walked file written into the output folder by a later walk",
            { { "w/tx_a.bmp", 0 }, { "w/k.jpg", 0 }, { "v/a.jpg", 0 } }, {}, { "w", "v" }, "w", false, false, 2 },
        { "a folder seen again through a link, later in the walk",
            { { "w/a/p.jpg", 0 }, { "w/a/tx_p.bmp", 0 }, { "w/a/tx_zz.bmp", 0 }, { "w/b/zz.jpg", 0 } },
            { "w/c=a" }, { "w" }, nullptr, false, false, 5 },
        { "names that differ in letter case only",
            { { "w/Tx_a.bmp", 0 }, { "w/a.jpg", 0 }, { "w/A.jpg", 0 }, { "w/tx_A.BMP", 0 } }, {}, { "w" },
            nullptr, false, false, 4 },
        { "--out inside the walked tree, named through a link",
            { { "w/a.jpg", 0 }, { "w/s/b.jpg", 0 }, { "w/t/tx_a.bmp", 0 }, { "w/t/s/tx_b.bmp", 0 } },
            { "t=w/t" }, { "w" }, "t", true, false, 2 },
        { "--update over sources of one output, in a walk and a list",
            { { "w/p.bmp", 1 }, { "w/p.jpg", -1 }, { "w/tx_p.bmp", 0 }, { "w/q.jpg", -1 }, { "w/tx_q.bmp", 0 },
                { "l/r.jpg", 1 }, { "l/tx_r.bmp", 0 }, { "l/s.jpg", -1 }, { "l/tx_s.bmp", 0 } },
            {}, { "w", "l/s.jpg", "l/r.jpg", "l/s.jpg" }, nullptr, false, true, 2 },
        { "--update into one folder",
            { { "a/x.jpg", -1 }, { "b/x.jpg", 1 }, { "b/y.jpg", -1 }, { "out/tx_x.bmp", 0 }, { "out/tx_y.bmp", 0 } },
            {}, { "a", "b" }, "out", false, true, 1 },
        { "--update over a list, an output read as a later source",
            { { "l/a.jpg", 1 }, { "l/tx_a.bmp", 0 }, { "l/tx_tx_a.bmp", 2 }, { "m/b.jpg", -1 }, { "m/tx_b.bmp", 0 } },
            {}, { "l/a.jpg", "m/b.jpg", "l/tx_a.bmp" }, nullptr, false, true, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        for (const auto& [name, minutes] : c.files)
            tree.add(name, minutes);
        // The target is passed on as written, relative, and so is resolved from the folder of the
        // link: "w/c=a" makes w/c lead to w/a, and "t=w/t" makes t at the top lead to w/t.
        for (const QString link : c.links) {
            const QStringList parts = link.split('=');
            ASSERT_TRUE(QFile::link(parts[1], tree.path(parts[0])));
        }
        cli::PlanRequest request;
        for (const char* argument : c.arguments)
            request.paths << tree.path(argument);
        request.settings.prefix = "tx_";
        request.recursive = true;
        request.mirror = c.mirror;
        request.update = c.update;
        if (c.into) {
            request.settings.sameFolder = 1;
            request.settings.folderName = tree.path(c.into);
        }
        // The whole plan is the reference: its count is checked against the case, then the
        // streamed run must equal it in full.
        const Told whole = plan(request, true);
        EXPECT_EQ(whole.items.size(), c.items) << ::testing::PrintToString(whole);
        EXPECT_EQ(plan(request, false), whole);
    }
}

// The first items leave before the walk or the list has ended, wherever nothing later can change them.
TEST(ConvertPlan, ItemsLeaveBeforeTheEnd)
{
    struct Case {
        const char* name;
        std::vector<const char*> files;
        std::vector<const char*> arguments;
        const char* into;
        bool update;
    };
    const Case cases[] = {
        { "a walk into one folder elsewhere", { "w/a/f1.bmp", "w/a/f2.bmp", "w/b/f1.bmp", "w/b/f2.bmp" }, { "w" },
            "out", false },
        { "a walk of pictures that are no outputs, beside them", { "w/a/1.jpg", "w/a/2.png", "w/b/1.bmp" },
            { "w" }, nullptr, false },
        { "a list", { "l/1.bmp", "l/2.bmp", "m/tx_3.bmp" }, { "l/1.bmp", "l/2.bmp", "m/tx_3.bmp" }, nullptr,
            false },
        { "a list with --update, folder by folder", { "l/1.bmp", "l/2.bmp", "m/3.bmp" },
            { "l/1.bmp", "l/2.bmp", "m/3.bmp" }, nullptr, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        for (const char* name : c.files)
            tree.add(name);
        cli::PlanRequest request;
        for (const char* argument : c.arguments)
            request.paths << tree.path(argument);
        request.paths << tree.path("notes.txt"); // said when it is reached, after the rest
        request.settings.prefix = "tx_";
        request.recursive = true;
        request.update = c.update;
        if (c.into) {
            request.settings.sameFolder = 1;
            request.settings.folderName = tree.path(c.into);
        }
        // found follows the latest count from the planner; foundAtFirst keeps the value it had
        // when the first item left.
        std::size_t found = 0, foundAtFirst = 0, items = 0;
        bool noteBeforeFirst = false;
        request.onFound = [&](std::size_t files) { found = files; };
        // The increment comes after the comparison, so only the first item takes the snapshot. A
        // note that arrives while items is still 0 shows that items were held back.
        const cli::PlanOutput output { [&](BatchItem) {
                                          if (items++ == 0)
                                              foundAtFirst = found;
                                      },
            [&](const QString&, bool) { noteBeforeFirst = noteBeforeFirst || items == 0; },
            [](const QString&) {} };
        cli::planConversion(request, output);
        // Each file made becomes an item, under --update too, since no case puts an earlier output
        // in the tree.
        EXPECT_EQ(items, c.files.size());
        EXPECT_FALSE(noteBeforeFirst);
        // Only a walk is judged by the count: with four files, the first item must leave when at
        // most three are found. The std::string makes this compare text and not pointers.
        if (std::string(c.arguments.front()) == "w") {
            EXPECT_LT(foundAtFirst, c.files.size());
        }
    }
}
