// The game's command line in both modes: every argument in its place, and every failure with
// its message, from one table over a client folder laid out per case.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gravit/profile/java_version.hpp"
#include "launch/launch_command.hpp"
#include "launch/launch_messages.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvane;
using launch::LaunchSettings;

// The defaults lay out a client that starts in both modes. A case clears one flag to take one file
// away, so the failure or fallback it expects has a single cause.
struct Layout {
    bool minecraft_jar = true;
    bool bootstrap = true;
    bool runtime_jar = true;
    bool authlib = true;
    bool java = true;
    // Paths are relative to the data directory, so a file of the client needs its
    // "clients/survival/" prefix.
    std::vector<std::string> files;  // more files under the data directory
};

// Everything a case may change. run_case takes it by value and every case starts from a fresh set,
// so an edit made for one row cannot reach the next.
struct Inputs {
    gravit::ClientProfile profile;
    LaunchSettings settings;
    UserSession session;
    Layout layout;
    // The paths in here may hold placeholders such as {root}, because a setup function runs before
    // the directories are known; run_case expands them.
    launch::JavaSearch search;
};

// One table row. The members are filled by position and trailing ones may be left out. An empty
// expectation is not checked, except that without a program the runtime under the Java directory
// is expected. When error is set, run_case stops after comparing the text and ignores the other
// expectations.
struct Case {
    const char* name;
    std::function<void(Inputs&)> setup;
    std::optional<std::vector<std::string>> exact;  // the whole argument list
    // Whole arguments are compared, and they must be neighbours. A run of
    // "-Xbootclasspath/a:{runtime}/launcher-runtime.jar" and "-p" therefore also proves that no
    // second jar follows the first.
    std::vector<std::vector<std::string>> runs;     // each appears as a contiguous run
    // Matching by prefix lets "--server" rule out both the separate option and the joined form
    // "--server=h.example:25566".
    std::vector<std::string> absent;                // no argument starts with these
    std::optional<std::string> error;               // the launch fails with this text
    std::optional<std::string> program;             // the Java executable chosen
};

// The baseline for class-path mode. Its values are chosen so that full_class_path_args shows each
// rule at work; a change here has to be carried over to that list and to the cases that rely on a
// default.
Inputs class_path_inputs() {
    Inputs in;
    auto& p = in.profile;
    p.uuid = "u-1";
    p.title = "Survival";
    p.dirName = "survival";
    p.version = "1.20.1";
    p.assetDir = "assets";
    p.assetIndex = "5";
    p.javaVersion = "17";
    p.mainClass = "com.example.Main";
    p.classPath = {"minecraft.jar", "libraries/lib/a.jar", std::string(launch::bootstrap_jar)};
    // The placeholder stands twice in one argument, so replacing just the first occurrence would
    // fail the exact comparison.
    p.jvmArgs = {"-Dgame=${version_name}/${version_name}", "-XX:+UseG1GC"};
    p.clientArgs = {"--tweakClass", "t.${version_name}"};
    // missing.jar is not laid out on disk, so the expected module path holds m.jar alone. Two
    // module names give two separate --add-modules options.
    p.moduleConf = gravit::ModuleConf{false,
                                      {"a.mod", "b.mod"},
                                      {"libraries/mods/m.jar", "libraries/mods/missing.jar"},
                                      {{"java.base/java.lang", "ALL-UNNAMED"}},
                                      {{"java.base/sun.nio", "ALL-UNNAMED"}}};
    // The first entry has no address and is passed over. The second has port 0, which turns into
    // 25565 on the command line.
    p.servers = {{"Empty", "", 0}, {"Main", "h.example", 0}};
    in.settings = {4096, "  https://site.example//  ", "bearer-1", true, "play.example", 25570,
                   "ru"};
    // The session token and the OAuth token differ, so the expected list can tell them apart: the
    // authentication property takes the OAuth one, --accessToken the session one.
    in.session = {"Steve", "uuid-steve", "session-token", "std",
                  OAuthToken{"oauth-token", std::string("refresh"), 3600, std::nullopt}};
    // The asset index named by assetIndex "5" has to exist as assets/indexes/5.json, or the launch
    // ends with the missing-assets message.
    in.layout.files = {"clients/survival/libraries/lib/a.jar",
                       "clients/survival/libraries/mods/m.jar", "assets/indexes/5.json"};
    return in;
}

// Both fields must be cleared to reach this mode. An empty main class alone still gives a
// class-path launch through the bootstrap launcher, and an empty class path alone is an error.
Inputs runtime_jar_inputs() {
    Inputs in = class_path_inputs();
    in.profile.mainClass.clear();
    in.profile.classPath.clear();
    return in;
}

// Creates the files the case asks for. Each holds just "x", since the cases turn on which files
// exist and not on what is in them.
void lay_out(const fs::path& data, const Inputs& in, const launch::LaunchDirs& dirs) {
    const auto touch = [](const fs::path& p) { test::write_file(p, "x"); };
    if (in.layout.minecraft_jar) touch(dirs.client / "minecraft.jar");
    if (in.layout.bootstrap) touch(launch::join_unix_path(dirs.client, launch::bootstrap_jar));
    if (in.layout.runtime_jar) touch(dirs.runtime / launch::runtime_jar_name);
    if (in.layout.authlib) touch(dirs.runtime / launch::authlib_jar_name);
    if (in.layout.java) touch(dirs.java / "bin" / "java");
    for (const auto& f : in.layout.files) touch(data / f);
}

// Puts the real directories into an expected text. The temporary folder is known only once a case
// runs, so the tables hold placeholders; "{runtime}/a.jar:{runtime}/b.jar" gets both of its
// occurrences replaced.
std::string expand(std::string text, const launch::LaunchDirs& dirs) {
    const std::pair<std::string, std::string> names[] = {{"{client}", dirs.client.string()},
                                                         {"{runtime}", dirs.runtime.string()},
                                                         {"{assets}", dirs.assets.string()},
                                                         {"{root}", dirs.root.string()}};
    for (const auto& [key, value] : names) {
        // The search goes on behind the inserted value. A directory whose own path contained the
        // placeholder would otherwise be replaced again without end.
        for (auto at = text.find(key); at != std::string::npos;
             at = text.find(key, at + value.size())) {
            text.replace(at, key.size(), value);
        }
    }
    return text;
}

// True when run stands in args in this order without gaps. An empty run matches any non-empty
// list, so a row with one would check nothing.
bool has_run(const std::vector<std::string>& args, const std::vector<std::string>& run) {
    return std::search(args.begin(), args.end(), run.begin(), run.end()) != args.end();
}

// The full list for the unchanged class_path_inputs. Order matters to Java: what follows the main
// class goes to the game, so JVM options must stand before it. The class path is one argument
// written as two adjacent literals; a comma between them would split it in two.
const std::vector<std::string> full_class_path_args = {
    "-Xmx4096M",
    "-Xms2048M",
    "-Djava.library.path={client}/natives/linux/x86-64",
    "-Dlauncher.authlib.inlineClass=pro.gravit.quorvane.QuorvaneAuthlibInlineInitializer",
    "-Dlauncher.useSlf4j=true",
    "-Dquorvane.launchserver.http=https://site.example/gravit",
    "-Dquorvane.gravit.bearer=bearer-1",
    "-Dquorvane.launchserver.project=ProjectQuorvane",
    "-Dlauncher.runtime.auth.authid=std",
    "-Dlauncher.runtime.auth.accesstoken=oauth-token",
    "-Xbootclasspath/a:{runtime}/launcher-runtime.jar:{runtime}/quorvane-authlib-inline.jar",
    "-p",
    "{client}/libraries/mods/m.jar",
    "--add-modules",
    "a.mod",
    "--add-modules",
    "b.mod",
    "--add-opens",
    "java.base/java.lang=ALL-UNNAMED",
    "--add-exports",
    "java.base/sun.nio=ALL-UNNAMED",
    "-Dgame=1.20.1/1.20.1",
    "-XX:+UseG1GC",
    "-cp",
    "{client}/minecraft.jar:{client}/libraries/lib/a.jar:{client}/libraries/cpw/mods/"
    "bootstraplauncher/1.1.2/bootstraplauncher-1.1.2.jar",
    "com.example.Main",
    "--tweakClass",
    "t.1.20.1",
    "--username",
    "Steve",
    "--uuid",
    "uuid-steve",
    "--accessToken",
    "session-token",
    "--userType",
    "mojang",
    "--userProperties",
    "{}",
    "--version",
    "1.20.1",
    "--gameDir",
    "{client}",
    "--assetsDir",
    "{assets}",
    "--assetIndex",
    "5",
    "--quickPlayMultiplayer",
    "h.example:25565",
};

// The same inputs without main class and class path. The profile's JVM arguments, client arguments
// and module options are still set in the inputs but do not show up here, and the player is passed
// in two -Dquorvane properties instead of game options.
const std::vector<std::string> full_runtime_jar_args = {
    "-Xmx4096M",
    "-Xms2048M",
    "-Djava.library.path={client}/natives/linux/x86-64",
    "-Dquorvane.token=session-token",
    "-Dquorvane.username=Steve",
    "-cp",
    "{runtime}/launcher-runtime.jar",
    "pro.gravit.launcher.client.ClientLauncherEntryPoint",
    "--quickPlayMultiplayer",
    "h.example:25565",
};

// Launch errors carry this prefix in their text, so expected messages are built with it.
std::string text(std::string_view message) {
    return "Launch: " + std::string(message);
}

// Each row is applied to a fresh class_path_inputs. The first row copies full_class_path_args
// during static initialization, which runs from top to bottom within a file, so that list must
// stay above this table.
const std::vector<Case> cases = {
    // Class-path mode.
    {"every class-path argument in order", [](Inputs&) {}, full_class_path_args},
    {"no OAuth pair: the property carries the session token",
     [](Inputs& in) { in.session.oauth.reset(); },
     {},
     {{"-Dlauncher.runtime.auth.accesstoken=session-token"}, {"--accessToken", "session-token"}}},
    {"memory below the initial-heap bound",
     [](Inputs& in) { in.settings.memory_mb = 1024; },
     {},
     {{"-Xmx1024M", "-Xms1024M"}}},
    {"memory 0 is passed on",
     [](Inputs& in) { in.settings.memory_mb = 0; },
     {},
     {{"-Xmx0M", "-Xms0M"}}},
    {"authlib without the runtime jar: no boot class path",
     [](Inputs& in) { in.layout.runtime_jar = false; },
     {},
     {},
     {"-Xbootclasspath/a:"}},
    {"runtime jar without authlib",
     [](Inputs& in) { in.layout.authlib = false; },
     {},
     {{"-Xbootclasspath/a:{runtime}/launcher-runtime.jar", "-p"}}},
    {"empty module path: no module option at all",
     [](Inputs& in) { in.profile.moduleConf->modulePath.clear(); },
     {},
     {},
     {"-p", "--add-modules", "--add-opens", "--add-exports"}},
    {"no module-path entry exists: no -p, the other module options stay",
     [](Inputs& in) { in.profile.moduleConf->modulePath = {"nope.jar"}; },
     {},
     {{"--add-modules", "a.mod", "--add-modules", "b.mod", "--add-opens"}},
     {"-p"}},
    {"empty version and asset index: 1.20.1 everywhere",
     [](Inputs& in) {
         // With both fields empty the version and the asset index come out as 1.20.1, so the index
         // file of that name has to be laid out too; the baseline has just 5.json.
         in.profile.version.clear();
         in.profile.assetIndex.clear();
         in.layout.files.push_back("assets/indexes/1.20.1.json");
     },
     {},
     {{"-Dgame=1.20.1/1.20.1"}, {"t.1.20.1"}, {"--version", "1.20.1"}, {"--assetIndex", "1.20.1"}}},
    {"empty main class: the bootstrap launcher",
     [](Inputs& in) { in.profile.mainClass.clear(); },
     {},
     {{"cpw.mods.bootstraplauncher.BootstrapLauncher", "--tweakClass"}}},
    {"quick join for 1.19.4: --server and --port",
     [](Inputs& in) { in.profile.version = "1.19.4"; },
     {},
     {{"--server", "h.example", "--port", "25565"}},
     {"--quickPlayMultiplayer"}},
    {"quick join for 1.20-pre1: --server and --port",
     [](Inputs& in) { in.profile.version = "1.20-pre1"; },
     {},
     {{"--server", "h.example", "--port", "25565"}}},
    {"quick join for 1.21",
     [](Inputs& in) { in.profile.version = "1.21"; },
     {},
     {{"--quickPlayMultiplayer", "h.example:25565"}}},
    {"quick join for 2.0",
     [](Inputs& in) { in.profile.version = "2.0"; },
     {},
     {{"--quickPlayMultiplayer", "h.example:25565"}}},
    {"quick join off: no server argument",
     [](Inputs& in) { in.settings.quick_join = false; },
     {},
     {},
     {"--quickPlayMultiplayer", "--server"}},
    {"quick join without a profile server: the configured one",
     [](Inputs& in) {
         // Without profile servers the configured one is used. Its outer spaces are trimmed and
         // port 0 becomes 25565, just as for a profile server.
         in.profile.servers.clear();
         in.settings.game_server_host = " play.example ";
         in.settings.game_server_port = 0;
     },
     {},
     {{"--quickPlayMultiplayer", "play.example:25565"}}},
    {"quick join without any server: nothing, the launch goes on",
     [](Inputs& in) {
         // A host of nothing but spaces counts as no server. The --assetIndex run shows that the
         // rest of the command is still built.
         in.profile.servers.clear();
         in.settings.game_server_host = "  ";
     },
     {},
     {{"--assetIndex", "5"}},
     {"--quickPlayMultiplayer", "--server"}},
    {"the profile's `server` when no `servers` entry has an address",
     [](Inputs& in) {
         // An entry without an address stays in the list to show that the fallback depends on a
         // usable address, not on an empty list. The port 25599 is not zero and is kept.
         in.profile.servers = {{"Empty", "", 0}};
         in.profile.server = gravit::ProfileServer{"One", "one.example", 25599};
     },
     {},
     {{"--quickPlayMultiplayer", "one.example:25599"}}},
    {"minecraft.jar missing is found before a missing Java",
     [](Inputs& in) {
         // Two things are wrong at once, and the expected text names the jar, which fixes the
         // order of the checks in this mode.
         in.layout.minecraft_jar = false;
         in.layout.java = false;
     },
     {},
     {},
     {},
     text(launch::minecraft_jar_missing_text)},
    {"no Java anywhere",
     [](Inputs& in) { in.layout.java = false; },
     {},
     {},
     {},
     text(launch::java_not_found_text)},
    {"JAVA_HOME when the profile has no runtime",
     [](Inputs& in) {
         // Taking away the runtime in the profile's Java directory makes the search go on to
         // JAVA_HOME.
         in.layout.java = false;
         in.layout.files.push_back("home/bin/java");
         in.search.java_home = "{root}/home";
     },
     {},
     {{"-Xmx4096M"}},
     {},
     {},
     "{root}/home/bin/java"},
    {"an installation under the vendor folders last",
     [](Inputs& in) {
         // The search has to get past three places without a runtime: the profile's directory,
         // JAVA_HOME and the first vendor root. It then finds Java one folder below the second
         // root.
         in.layout.java = false;
         in.layout.files.push_back("vendor/jdk-21/bin/java");
         in.search.java_home = "{root}/no-such-home";
         in.search.vendor_roots = {"{root}/no-such-vendor", "{root}/vendor"};
     },
     {},
     {{"-Xmx4096M"}},
     {},
     {},
     "{root}/vendor/jdk-21/bin/java"},
    {"a main class without a class path",
     [](Inputs& in) { in.profile.classPath.clear(); },
     {},
     {},
     {},
     text(launch::libraries_not_loaded_text)},
    {"seven of ten class-path entries missing",
     [](Inputs& in) {
         // Ten entries, of which minecraft.jar, a.jar and the bootstrap jar exist, leave seven
         // missing. The message gives the full count of 7 but names just the first five, m1 to m5,
         // in class-path order. The existing entries stand in between to show that they are
         // skipped.
         in.profile.classPath = {"minecraft.jar", "m1.jar", "libraries/lib/a.jar",
                                 "m2.jar",        "m3.jar", "m4.jar",
                                 "m5.jar",        "m6.jar", std::string(launch::bootstrap_jar),
                                 "m7.jar"};
     },
     {},
     {},
     {},
     text("Библиотеки клиента неполные (нет 7 файлов, напр. m1.jar, m2.jar, m3.jar, m4.jar, "
          "m5.jar). "
          "Нажмите «Починить».")},
    {"the bootstrap launcher jar is required whatever the main class",
     [](Inputs& in) {
         // The one class-path entry exists and the main class is com.example.Main, so neither
         // refers to the bootstrap jar; its absence still ends the launch.
         in.profile.classPath = {"minecraft.jar"};
         in.layout.bootstrap = false;
     },
     {},
     {},
     {},
     text(launch::bootstrap_missing_text)},
    {"asset index file missing",
     [](Inputs& in) { in.layout.files = {"clients/survival/libraries/lib/a.jar"}; },
     {},
     {},
     {},
     text(launch::assets_missing_text)},
};

// Rows for a profile with neither main class nor class path. The runtime jar is started when it
// exists; without it the launch falls back to a jar in the client folder through -jar.
const std::vector<Case> runtime_jar_cases = {
    {"every runtime-jar argument in order", [](Inputs&) {}, full_runtime_jar_args},
    {"minecraft.jar with a runtime jar stays off the command line",
     [](Inputs&) {},
     {},
     {{"-cp", "{runtime}/launcher-runtime.jar"}},
     {"{client}/minecraft.jar"}},
    {"no runtime jar: -jar the first client jar",
     [](Inputs& in) { in.layout.runtime_jar = false; },
     {},
     {{"-jar", "{client}/minecraft.jar"}}},
    {"client.jar before minecraft.jar",
     [](Inputs& in) {
         // minecraft.jar is still laid out by default, so both candidates exist and the expected
         // one shows their order.
         in.layout.runtime_jar = false;
         in.layout.files.push_back("clients/survival/client.jar");
     },
     {},
     {{"-jar", "{client}/client.jar"}}},
    {"forge.jar alone",
     [](Inputs& in) {
         // With minecraft.jar gone as well, forge.jar is the one candidate left. The row shows
         // that it is accepted, not where it ranks among the others.
         in.layout.runtime_jar = false;
         in.layout.minecraft_jar = false;
         in.layout.files.push_back("clients/survival/forge.jar");
     },
     {},
     {{"-jar", "{client}/forge.jar"}}},
    {"quick join off: the profile's server as one argument",
     [](Inputs& in) {
         // Unlike class-path mode, which passes no server when quick join is off, this mode still
         // hands over the profile's server, joined into a single argument.
         in.settings.quick_join = false;
         in.profile.servers = {{"Main", "h.example", 25566}};
     },
     {},
     {{"pro.gravit.launcher.client.ClientLauncherEntryPoint", "--server=h.example:25566"}},
     {"--quickPlayMultiplayer"}},
    {"quick join off, no profile server: the configured one is never used",
     [](Inputs& in) {
         // The settings still hold play.example:25570, so a fallback to the configured server
         // would show up as an argument starting with --server.
         in.settings.quick_join = false;
         in.profile.servers.clear();
     },
     {},
     {},
     {"--server", "--quickPlayMultiplayer"}},
    {"quick join for an old version",
     [](Inputs& in) { in.profile.version = "1.16.5"; },
     {},
     {{"--server", "h.example", "--port", "25565"}}},
    {"neither runtime jar nor client jar",
     [](Inputs& in) {
         in.layout.runtime_jar = false;
         in.layout.minecraft_jar = false;
     },
     {},
     {},
     {},
     text(launch::no_client_jar_text)},
    {"no Java is found first",
     [](Inputs& in) {
         // Everything is missing and the Java message wins. In class-path mode it is the other way
         // round: there minecraft.jar is checked before Java.
         in.layout.java = false;
         in.layout.runtime_jar = false;
         in.layout.minecraft_jar = false;
     },
     {},
     {},
     {},
     text(launch::java_not_found_text)},
};

// Runs one row from setup to comparison. The steps depend on each other: setup changes the
// profile, the directories follow from the profile, the placeholders need the directories, and the
// files must exist before the command is built.
void run_case(const Case& c, Inputs in) {
    // Adds the row's name to each failure below. A failed ASSERT leaves just this function, so the
    // remaining rows of the table still run.
    SCOPED_TRACE(c.name);
    test::TempDir tmp;
    const fs::path data = tmp / "data";
    // Must come before launch_dirs, which derives the folders from profile fields that setup may
    // have changed.
    c.setup(in);
    const auto dirs = launch::launch_dirs(data, in.profile);
    if (in.search.java_home) in.search.java_home = expand(*in.search.java_home, dirs);
    for (auto& root : in.search.vendor_roots) root = expand(root.string(), dirs);
    lay_out(data, in, dirs);

    auto command =
        launch::java_client_command(in.session, in.profile, dirs, in.settings, in.search);
    if (c.error) {
        ASSERT_FALSE(command);
        EXPECT_EQ(command.error().text(), *c.error);
        return;
    }
    ASSERT_TRUE(command) << command.error().text();
    EXPECT_EQ(command->working_dir, dirs.client);
    // Checked for every successful row: a Java launch passes the player through arguments, while
    // the start script gets the same data through its environment.
    EXPECT_TRUE(command->env.empty());
    EXPECT_EQ(command->program,
              c.program ? fs::path(expand(*c.program, dirs)) : dirs.java / "bin" / "java");
    const auto& args = command->args;
    if (c.exact) {
        std::vector<std::string> want;
        for (const auto& a : *c.exact) want.push_back(expand(a, dirs));
        // Compares the whole vector, so an extra, missing or moved argument fails here even where
        // the runs would still match.
        EXPECT_EQ(args, want);
    }
    for (const auto& run : c.runs) {
        std::vector<std::string> want;
        for (const auto& a : run) want.push_back(expand(a, dirs));
        EXPECT_TRUE(has_run(args, want)) << "missing run starting " << want.front();
    }
    for (const auto& prefix : c.absent) {
        // Prefixes may hold placeholders too, as "{client}/minecraft.jar" does in the runtime-jar
        // table.
        const auto p = expand(prefix, dirs);
        for (const auto& a : args) EXPECT_FALSE(a.starts_with(p)) << "unexpected " << a;
    }
}

TEST(LaunchCommand, ClassPathMode) {
    for (const auto& c : cases) run_case(c, class_path_inputs());
}

TEST(LaunchCommand, RuntimeJarMode) {
    for (const auto& c : runtime_jar_cases) run_case(c, runtime_jar_inputs());
}

// The argument list holds the script's path alone, so the token does not appear on the command
// line. Each value is set under two names, and the token is the session one although the session
// also has an OAuth token.
TEST(LaunchCommand, StartScriptGetsThePlayerInItsEnvironmentOnly) {
    const auto session = class_path_inputs().session;
    const auto command = launch::script_command("/c/launch.sh", session, "/c");
    EXPECT_EQ(command.program, fs::path("/bin/sh"));
    EXPECT_EQ(command.args, std::vector<std::string>{"/c/launch.sh"});
    EXPECT_EQ(command.working_dir, fs::path("/c"));
    const std::vector<std::pair<std::string, std::string>> env = {
        {"QUORVANE_TOKEN", "session-token"},
        {"QUORVANE_USERNAME", "Steve"},
        {"GRAVIT_ACCESS_TOKEN", "session-token"},
        {"GRAVIT_USERNAME", "Steve"}};
    EXPECT_EQ(command.env, env);
    EXPECT_FALSE(command.is_java);
}

TEST(LaunchDirs, FoldersAndJavaVersion) {
    struct Row {
        std::string java_version;
        std::uint16_t recommend, min;
        std::string want;
    };
    // The profile's own version wins, then the recommended one, then the minimum; 0 counts as not
    // set, and with nothing set the result is empty. The last row shows that the text is returned
    // with its spaces.
    const Row rows[] = {{"17", 21, 8, "17"},
                        {"", 21, 8, "21"},
                        {"", 0, 8, "8"},
                        {"", 0, 0, ""},
                        {" 17 ", 0, 0, " 17 "}};
    for (const auto& r : rows) {
        gravit::ClientProfile p;
        p.javaVersion = r.java_version;
        p.recommendJavaVersion = r.recommend;
        p.minJavaVersion = r.min;
        EXPECT_EQ(gravit::profile_java_version(p), r.want);
    }
    // With just a title, that title names the client folder, and the Java and asset directories
    // stay at their parents without a subfolder.
    gravit::ClientProfile p;
    p.title = "Title";
    auto dirs = launch::launch_dirs("/d", p);
    EXPECT_EQ(dirs.client, fs::path("/d/clients/Title"));
    EXPECT_EQ(dirs.java, fs::path("/d/java"));
    EXPECT_EQ(dirs.assets, fs::path("/d"));
    EXPECT_EQ(dirs.runtime, fs::path("/d/runtime"));
    // dirName now takes over from the title, which is still set, and the recommended version 21
    // adds a subfolder to the Java directory.
    p.dirName = "dir";
    p.assetDir = "assets";
    p.recommendJavaVersion = 21;
    dirs = launch::launch_dirs("/d", p);
    EXPECT_EQ(dirs.client, fs::path("/d/clients/dir"));
    EXPECT_EQ(dirs.java, fs::path("/d/java/21"));
    EXPECT_EQ(dirs.assets, fs::path("/d/assets"));
}

TEST(LaunchCommand, VersionNameIsReplacedEverywhere) {
    EXPECT_EQ(launch::substitute_version_name("${version_name}-${version_name}", "1.20.1"),
              "1.20.1-1.20.1");
    // A placeholder without its closing brace is left as it is.
    EXPECT_EQ(launch::substitute_version_name("${version_nam}", "1"), "${version_nam}");
    EXPECT_EQ(launch::substitute_version_name("", "1"), "");
}

}  // namespace
