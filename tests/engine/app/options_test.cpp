/*
 * Feeds command lines to Application::parse and checks what comes back: std::nullopt when the run
 * may go on, 0 when an option such as --help ends it well, 2 when something is refused. The tests
 * go through parseArgs, which builds argv, and then read the outcome from the application's
 * options, command or log file. Options can also come from the first line of a script, so several
 * tests write one to a file or a pipe before they parse.
 */
#include <engine/app/app.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// `args` is taken by value because argv needs writable characters and the program's name goes in
// front. That insertion has to come first: it moves the strings, and pointers taken earlier would
// dangle.
std::optional<int> parseArgs(engine::Application& app, std::vector<std::string> args) {
    args.insert(args.begin(), "aerolane");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    return app.parse(int(argv.size()), argv.data());
}

// A folder of the test's own, removed afterwards.
struct TempDir {
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "aerolane-options-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's, hence a writable string instead of c_str().
        // It returns a pointer into `pattern`, which `path` copies before the string goes away.
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

std::string join(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args)
        s += a + " ";
    return s;
}

TEST(Options, BadOptionsStopWithStatusTwo) {
    // 4294967296 is 2^32 and would wrap to 0 in 32 bits; 2147483647 fits an int but exceeds the
    // range. 100x100 is well formed, so it is the size itself that is refused. --frames must not
    // take a following --headless as its value.
    const std::vector<std::vector<std::string>> cases = {
        {"--nope"},
        {"--frames"},
        {"--frames", "--headless"},
        {"--window", "12"},
        {"--window", "100x100"},
        {"--headless=1"},
        {"stray"},
        // Numbers must be finite and fit what they count.
        {"--seconds", "nan"},
        {"--seconds", "inf"},
        {"--seconds", "-1"},
        {"--at", "nan"},
        {"--frames", "4294967296"},
        // One range for each quantity, the scripts' own: at most 1e6 s and 1e9 frames.
        {"--seconds", "1e30"},
        {"--seconds", "2147483647"},
        {"--at", "1000001"},
        {"--frames", "2147483647"},
        {"--frames", "-1"},
        {"--frames", "1.5"},
        {"--seed", "99999999999999999999"},
        // A screenshot needs a window and a moment before the run ends.
        {"--screenshot", "x.png", "--headless"},
        {"--screenshot", "x.png", "--at", "5", "--seconds", "2"},
        {"--screenshot", "x.png", "--at", "5", "--frames", "60"},
    };
    for (const auto& args : cases) {
        // A new application for each case, so no option read in one can affect the next.
        engine::Application app("aerolane");
        EXPECT_EQ(parseArgs(app, args), 2) << join(args);
    }
}

TEST(Options, GoodOptionsAreReadAndTheLastOccurrenceWins) {
    engine::Application app("aerolane");
    // Mixes the `--name=value` and `--name value` forms. 1000000000 is the upper limit itself and
    // is accepted, and a screenshot at 1.5 s in a run of 1.5 s is still in time.
    EXPECT_EQ(parseArgs(app, {"--frames=3", "--frames", "1000000000", "--seconds", "1.5", "--screenshot",
                              "x.png", "--at", "1.5", "--window=800x600", "--fullscreen"}),
              std::nullopt);
    EXPECT_EQ(app.options().frames, 1000000000);
    EXPECT_FLOAT_EQ(app.options().seconds, 1.5f);
    EXPECT_FLOAT_EQ(app.options().screenshotAt, 1.5f);
    EXPECT_EQ(app.options().windowWidth, 800);
    EXPECT_TRUE(app.options().windowSizeGiven);
    EXPECT_TRUE(app.options().fullscreen);
    EXPECT_FALSE(app.hasCommand());
}

TEST(Options, HelpStopsWithZeroAndACommandWordTakesTheRest) {
    engine::Application help("aerolane");
    EXPECT_EQ(parseArgs(help, {"--frames", "3", "--help"}), 0);

    engine::Application app("aerolane");
    std::vector<std::string> seen;
    app.addCommand("store", "list | get KEY", [&](const std::vector<std::string>& args) {
        seen = args;
        return 0;
    });
    // The word `store` ends the reading of options. `--frames x` would be refused as an option,
    // but here it reaches the handler as plain words, while --headless in front still counts.
    EXPECT_EQ(parseArgs(app, {"--headless", "store", "get", "--frames", "x"}), std::nullopt);
    ASSERT_TRUE(app.hasCommand());
    EXPECT_TRUE(app.options().headless);
    EXPECT_EQ(app.runCommand(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"get", "--frames", "x"}));
}

TEST(Options, VersionAndManualPageStopWithZero) {
    engine::Application app("aerolane");
    app.setVersion("1.2");
    // Googletest allows one stdout capture at a time, so this one is fetched before the next
    // begins.
    testing::internal::CaptureStdout();
    EXPECT_EQ(parseArgs(app, {"--frames", "3", "--version"}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "aerolane 1.2\n");

    engine::ManualPage page;
    page.summary = "a game";
    // The leading dot and the backslash are there on purpose: roff takes the first as a request
    // and the second as an escape.
    page.sections = {{"Files", {{"~/.local/state/x.log", ".dots and \\backslashes stay text"}}}};
    app.setManual(page);
    app.addOption("--level", "N", "start level N", [](const std::string&, std::string&) { return true; });
    app.addCommand("store", "list", [](const std::vector<std::string>&) { return 0; });
    testing::internal::CaptureStdout();
    EXPECT_EQ(parseArgs(app, {"--man-page"}), 0);
    std::string man = testing::internal::GetCapturedStdout();
    EXPECT_EQ(man, app.manPage());
    // Title in capitals, section 6 (games), an empty date, then name and version.
    EXPECT_NE(man.find(".TH AEROLANE 6 \"\" \"aerolane 1.2\""), std::string::npos) << man;
    EXPECT_NE(man.find("aerolane \\- a game"), std::string::npos);
    // Every option of the table, in roff (hyphens as minus signs), values in italics.
    for (const char* option : {"\\-\\-headless", "\\-\\-version", "\\-\\-man\\-page", "\\-\\-fullscreen"})
        EXPECT_NE(man.find(".B " + std::string(option)), std::string::npos) << option;
    // .BI alternates bold and italic. The quotes keep the space after the option inside the bold
    // argument, so N does not stick to it.
    EXPECT_NE(man.find(".BI \"\\-\\-level \" N\nstart level N\n"), std::string::npos);
    EXPECT_NE(man.find(".SH COMMANDS\n.TP\n.B store\nlist\n"), std::string::npos);
    // Text that roff would read as a request or an escape is guarded.
    EXPECT_NE(man.find(".SH FILES\n.TP\n.B ~/.local/state/x.log\n\\&.dots and \\ebackslashes stay text\n"),
              std::string::npos)
        << man;
}

// A played run keeps its log under $XDG_STATE_HOME; tests and tools keep none unless asked.
TEST(Options, OnlyAPlayedRunKeepsTheDefaultLogFile) {
    const char* before = std::getenv("XDG_STATE_HOME");
    // Copied at once, because setenv may invalidate the pointer getenv returned. From here on
    // `before` only tells whether the variable was set.
    std::string saved = before ? before : "";
    ::setenv("XDG_STATE_HOME", "/var/tmp/state", 1);
    // An empty `file` means no log is kept. The last case shows that an explicit --log-file counts
    // even in a headless run.
    struct Case {
        std::vector<std::string> args;
        std::string file;
    } cases[] = {
        {{}, "/var/tmp/state/aerolane/aerolane.log"},
        {{"--headless"}, ""},
        {{"--screenshot", "x.png"}, ""},
        {{"--headless", "--log-file", "/tmp/a.log"}, "/tmp/a.log"},
    };
    for (const Case& c : cases) {
        engine::Application app("aerolane");
        EXPECT_EQ(parseArgs(app, c.args), std::nullopt) << join(c.args);
        EXPECT_EQ(app.logFile(), std::filesystem::path(c.file)) << join(c.args);
    }
    ::unsetenv("XDG_STATE_HOME");
    // With the variable unset the folder depends on the machine, so only the file name is
    // compared.
    EXPECT_EQ(engine::defaultLogFile().filename(), "aerolane.log");
    // If the variable was not set at the start, leaving it unset is already the restored state.
    if (before) ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
}

TEST(Options, ScriptFirstLineAddsOptionsAndTheCommandLineWins) {
    TempDir dir;
    std::filesystem::path script = dir.path / "options.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // parse opens the file.
    std::ofstream(script) << "# options: --headless --seed 7 --window 800x600\nframes 1\n";
    engine::Application app("aerolane");
    // --window stands before --script here, so position does not decide: 1024 wins because it was
    // typed. The seed and --headless come from the script, as the command line says nothing about
    // them.
    EXPECT_EQ(parseArgs(app, {"--window", "1024x768", "--script", script.string()}), std::nullopt);
    EXPECT_TRUE(app.options().headless);
    EXPECT_EQ(app.options().seed, 7u);
    EXPECT_EQ(app.options().windowWidth, 1024);
    EXPECT_EQ(app.options().script, script.string());
}

TEST(Options, ScriptWithoutOptionsLineAddsNothing) {
    TempDir dir;
    std::filesystem::path script = dir.path / "plain.txt";
    // The second line has the right form but the wrong place: only the first line is searched for
    // options.
    std::ofstream(script) << "frames 1\n# options: --headless\n";
    engine::Application app("aerolane");
    EXPECT_EQ(parseArgs(app, {"--script=" + script.string()}), std::nullopt);
    EXPECT_FALSE(app.options().headless);
}

// The person running a script decides where files go: its options line carries game options only.
TEST(Options, ScriptOptionsLineRefusesFileAndCommandOptions) {
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's script.
    std::filesystem::path script = std::filesystem::temp_directory_path() /
                                   ("aerolane_options_refused_" + std::to_string(::getpid()) + ".txt");
    for (const char* line :
         {"# options: --level 1 --screenshot /tmp/x.png", "# options: --data-dir /",
          "# options: --data-dir=/etc", "# options: store delete Gold", "# options: --level --screenshot"}) {
        // Opening the stream empties the file, so each turn leaves just its own line to parse.
        std::ofstream(script) << line << "\nframes 1\n";
        engine::Application app("aerolane");
        EXPECT_EQ(parseArgs(app, {"--script", script.string()}), 2) << line;
        // Status 2 alone would not show whether the path had been stored before the refusal.
        EXPECT_TRUE(app.options().screenshot.empty()) << line;
    }
    std::filesystem::remove(script);
}

// `--script <(...)`: a pipe can be read once; the parser keeps its text for the runner.
TEST(Options, ScriptFromAPipeIsReadOnce) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string text = "# options: --headless --frames 3\nframes 1\n";
    // These few bytes fit into the pipe's buffer, so the write completes although nobody is
    // reading yet.
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), ssize_t(text.size()));
    ::close(fds[1]);
    engine::Application app("aerolane");
    // /dev/fd/N names the read end as a path, the form a shell passes for `<(...)`.
    std::string path = "/dev/fd/" + std::to_string(fds[0]);
    EXPECT_EQ(parseArgs(app, {"--script", path}), std::nullopt);
    ::close(fds[0]);
    EXPECT_TRUE(app.options().headless);
    EXPECT_EQ(app.options().frames, 3);
    // The whole text is kept, options line included.
    EXPECT_EQ(app.options().scriptText, text);
}

TEST(Options, ScriptsAreFilesOrPipesUpToALimit) {
    TempDir dir;
    // One byte over the limit, the smallest file that has to be refused.
    std::ofstream(dir.path / "big.txt") << std::string(engine::kMaxScriptBytes + 1, '#');
    // A writer that never stops: refused once the limit is read.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The child does nothing but write and leaves through _exit, so it runs none of the test
    // program's exit handlers.
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(fds[0]);
        std::string line(4096, '#');
        // Each write blocks while the pipe is full, so the reader gets more data for as long as it
        // reads and meets no end of file.
        while (::write(fds[1], line.data(), line.size()) > 0) {
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    struct Case {
        std::string path, why;
    };
    // The special files fail in different ways: /dev/zero is a device and is turned away by its
    // kind, while /proc/self/mem looks like a regular file and fails when read from its start.
    const Case cases[] = {
        {dir.path.string(), "is a directory"},
        {"/dev/zero", "is not a file"},
        {"/proc/self/mem", "cannot be read"},
        {(dir.path / "absent.txt").string(), "cannot be read"},
        {(dir.path / "big.txt").string(), "is larger than 1 MB"},
        {"/dev/fd/" + std::to_string(fds[0]), "is larger than 1 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        engine::Application app("aerolane");
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(parseArgs(app, {"--headless", "--script", c.path}), 2);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.path + ": " + c.why), std::string::npos) << err;
    }
    ::close(fds[0]);
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
}

} // namespace
