#include <engine/app/app.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::optional<int> parseArgs(engine::Application& app, std::vector<std::string> args) {
    args.insert(args.begin(), "aerolane");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return app.parse(int(argv.size()), argv.data());
}

TEST(Options, BadOptionsStopWithStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--nope"}, {"--frames"}, {"--window", "12"}, {"--window", "100x100"}, {"--headless=1"}, {"stray"},
    };
    for (const auto& args : cases) {
        engine::Application app("aerolane");
        EXPECT_EQ(parseArgs(app, args), 2) << args[0];
    }
}

TEST(Options, ScriptFirstLineAddsOptionsAndTheCommandLineWins) {
    std::filesystem::path script = std::filesystem::temp_directory_path() / "aerolane_options_test.txt";
    std::ofstream(script) << "# options: --headless --seed 7 --window 800x600\nframes 1\n";
    engine::Application app("aerolane");
    EXPECT_EQ(parseArgs(app, {"--window", "1024x768", "--script", script.string()}), std::nullopt);
    EXPECT_TRUE(app.options().headless);
    EXPECT_EQ(app.options().seed, 7u);
    EXPECT_EQ(app.options().windowWidth, 1024);
    EXPECT_EQ(app.options().script, script.string());
    std::filesystem::remove(script);
}

TEST(Options, ScriptWithoutOptionsLineAddsNothing) {
    std::filesystem::path script = std::filesystem::temp_directory_path() / "aerolane_options_plain.txt";
    std::ofstream(script) << "frames 1\n# options: --headless\n";
    engine::Application app("aerolane");
    EXPECT_EQ(parseArgs(app, {"--script=" + script.string()}), std::nullopt);
    EXPECT_FALSE(app.options().headless);
    std::filesystem::remove(script);
}

// The person running a script decides where files go: its options line carries game options only.
TEST(Options, ScriptOptionsLineRefusesFileAndCommandOptions) {
    std::filesystem::path script = std::filesystem::temp_directory_path() /
                                   ("aerolane_options_refused_" + std::to_string(::getpid()) + ".txt");
    for (const char* line : {"# options: --level 1 --screenshot /tmp/x.png", "# options: --data-dir /",
                             "# options: --data-dir=/etc", "# options: store delete Gold",
                             "# options: --level --screenshot"}) {
        std::ofstream(script) << line << "\nframes 1\n";
        engine::Application app("aerolane");
        EXPECT_EQ(parseArgs(app, {"--script", script.string()}), 2) << line;
        EXPECT_TRUE(app.options().screenshot.empty()) << line;
    }
    std::filesystem::remove(script);
}

// `--script <(...)`: a pipe can be read once; the parser keeps its text for the runner.
TEST(Options, ScriptFromAPipeIsReadOnce) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string text = "# options: --headless --frames 3\nframes 1\n";
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), ssize_t(text.size()));
    ::close(fds[1]);
    engine::Application app("aerolane");
    std::string path = "/dev/fd/" + std::to_string(fds[0]);
    EXPECT_EQ(parseArgs(app, {"--script", path}), std::nullopt);
    ::close(fds[0]);
    EXPECT_TRUE(app.options().headless);
    EXPECT_EQ(app.options().frames, 3);
    EXPECT_EQ(app.options().scriptText, text);
}

}  // namespace
