#include "tools/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/base/date.h"
#include "core/db/db_sqlite.h"
#include "core/vault/file_entry.h"
#include "core/vault/installer.h"
#include "core/vault/repository.h"
#include "platform/process.h"
#include "platform/quillmark_registry.h"
#include "platform/registry.h"
#include "tests/support/checks.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_schema.h"
#include "tests/support/test_vault.h"

namespace tuv::tools {
namespace {

namespace fs = std::filesystem;

class cli_test : public ::testing::Test {
  protected:
    struct result {
        int code;
        std::string out;
        std::string err;
    };

    result run(std::vector<std::string> args) {
        args.insert(args.begin(), "quillmark");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        std::ostringstream out, err;
        const int code = run_cli(static_cast<int>(argv.size()), argv.data(), out, err,
                                 {fs::path("/opt/quillmark/bin")});
        return {code, out.str(), err.str()};
    }

    std::optional<std::string> registry_value(platform::registry_root root, const char* name) {
        auto key = platform::open_registry_key(root, platform::quillmark_key);
        return key ? key->query(name) : std::nullopt;
    }

    test::temp_dir folder;
    test::scoped_registry registry{folder / "registry"};
    test::scoped_env data_home{"XDG_DATA_HOME", (folder / "data-home").string()};
};

TEST_F(cli_test, init_creates_the_vault_and_registers_it) {
    const fs::path vault = folder / "my vault";
    const result r = run({"init", "--vault", vault.string()});
    ASSERT_EQ(r.code, exit_ok) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Created the vault " + vault.string() + "\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("  Database        " + (vault / "quillmark.db").string() + "\n"),
              std::string::npos)
        << r.out;
    const result info = run({"info"});
    EXPECT_NE(info.out.find("  Catalogue       1 directory, 0 files\n"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("  Root            \\ (id 1), created "), std::string::npos);

    using platform::registry_root;
    EXPECT_EQ(registry_value(registry_root::current_user, "db_path"),
              (vault / "quillmark.db").string());
    EXPECT_EQ(registry_value(registry_root::current_user, "TempDir"), (vault / "tmp").string());
    EXPECT_EQ(registry_value(registry_root::current_user, "DataDir"), (vault / "data").string());
    EXPECT_EQ(registry_value(registry_root::local_machine, "QuillmarkPath"),
              platform::program_file("/opt/quillmark/bin", "Quillmark_Checkin").string());
}

TEST_F(cli_test, init_without_a_folder_uses_the_data_home) {
    ASSERT_EQ(run({"init"}).code, exit_ok);
    EXPECT_TRUE(fs::exists(folder / "data-home" / "quillmark" / "vault" / "quillmark.db"));
}

TEST_F(cli_test, init_passes_the_chosen_settings_to_the_vault) {
    const fs::path vault = folder / "v";
    ASSERT_EQ(run({"init", "--vault", vault.string(), "--separator", "/", "--chunk-min", "64",
                   "--chunk-max", "4096", "--chunk-window", "16", "--chunk-anchor", "257",
                   "--disk-size", "1000000"})
                  .code,
              exit_ok);
    const result info = run({"info"});
    ASSERT_EQ(info.code, exit_ok) << info.err;
    EXPECT_NE(info.out.find("  Path separator  /\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("  Chunk sizes     64 to 4096 bytes, window 16, anchor 257\n"),
              std::string::npos);
    EXPECT_NE(info.out.find("  Container size  1000000 bytes\n"), std::string::npos);
}

TEST_F(cli_test, init_sets_the_compression_and_info_shows_it) {
    const struct {
        std::vector<std::string> option;
        const char* shown;
    } cases[] = {
        {{}, "zstd, level 3"},
        {{"--compression", "zstd"}, "zstd, level 3"},
        {{"--compression", "zstd:19"}, "zstd, level 19"},
        {{"--compression", "none"}, "none"},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::vector<std::string> args{"init", "--vault", (folder / std::to_string(++n)).string()};
        args.insert(args.end(), c.option.begin(), c.option.end());
        ASSERT_EQ(run(args).code, exit_ok);
        const result info = run({"info"});
        EXPECT_NE(info.out.find(std::string("  Compression     ") + c.shown + "\n"),
                  std::string::npos)
            << info.out;
    }
    // A vault made before compression has no setting, and stays raw.
    test::test_vault old;
    old.database().execute("DELETE FROM settings WHERE key = 'compression'");
    EXPECT_NE(run({"--db", old.db_path(), "info"})
                  .out.find("  Compression     none (made before chunks were compressed)\n"),
              std::string::npos);
}

TEST_F(cli_test, init_refuses_an_unknown_compression_and_makes_nothing) {
    const fs::path vault = folder / "v";
    for (const char* bad : {"zstd:0", "zstd:20", "lz4", "zstd:3x"}) {
        const result r = run({"init", "--vault", vault.string(), "--compression", bad});
        EXPECT_EQ(r.code, exit_failed);
        EXPECT_EQ(r.err, std::string("quillmark: Invalid setting compression = \"") + bad +
                             "\": it must be none, zstd or zstd:LEVEL with a level from 1 to 19\n");
    }
    EXPECT_FALSE(fs::exists(vault));
}

TEST_F(cli_test, init_refuses_chunk_settings_that_break_the_rules_and_makes_nothing) {
    const fs::path vault = folder / "v";
    const result r = run({"init", "--vault", vault.string(), "--chunk-min", "16"});
    EXPECT_EQ(r.code, exit_failed);
    EXPECT_EQ(r.err,
              "quillmark: Invalid setting chunk_win_size = \"32\": the window must not be longer "
              "than chunk_min_size (16)\n");
    EXPECT_FALSE(fs::exists(vault));
    EXPECT_FALSE(fs::exists(folder / "registry"));
}

TEST_F(cli_test, init_twice_refuses_and_keeps_the_first_vault) {
    const fs::path vault = folder / "v";
    ASSERT_EQ(run({"init", "--vault", vault.string()}).code, exit_ok);
    const result again = run({"init", "--vault", vault.string(), "--separator", "/"});
    EXPECT_EQ(again.code, exit_failed);
    EXPECT_EQ(again.err, "quillmark: The folder " + vault.string() + " already holds a vault (" +
                             (vault / "quillmark.db").string() + " exists); nothing was changed\n");
    EXPECT_NE(run({"info"}).out.find("  Path separator  \\\n"), std::string::npos);
}

TEST_F(cli_test, init_on_a_server_makes_the_vault_there_once) {
    test::test_schema schema;
    if (!schema.available()) GTEST_SKIP() << "QUILLMARK_TEST_PG is not set";
    const fs::path vault = folder / "files";
    const result r =
        run({"init", "--server", schema.address(), "--vault", vault.string(), "--separator", "/"});
    ASSERT_EQ(r.code, exit_ok) << r.err;
    EXPECT_EQ(r.out.rfind("Created the vault " + vault.string() + "\n  Database        " +
                              schema.address() +
                              "\n  Containers      in the database, as large objects\n",
                          0),
              0u)
        << r.out;
    EXPECT_EQ(registry_value(platform::registry_root::current_user, "db_path"), schema.address());
    {
        repository repo(schema.address());
        EXPECT_EQ(repo.path_separator(), "/");
        EXPECT_EQ(repo.data_directory(), "containers");
    }
    const result info = run({"info"});
    EXPECT_NE(info.out.find("  Catalogue       1 directory, 0 files\n"), std::string::npos)
        << info.out;
    EXPECT_EQ(info.out.find("Warning"), std::string::npos) << info.out;  // no folder to copy

    const result again = run({"init", "--server", schema.address(), "--vault", vault.string()});
    EXPECT_EQ(again.code, exit_failed);
    EXPECT_EQ(again.err, "quillmark: The database " + schema.address() +
                             " already holds a vault (it has a settings table); nothing was "
                             "changed\n");
}

TEST_F(cli_test, a_second_desktop_joins_a_vault_on_a_server_and_checks_in) {
    test::test_schema schema;
    if (!schema.available()) GTEST_SKIP() << "QUILLMARK_TEST_PG is not set";
    const result refused = run({"init", "--join", "--vault", (folder / "d").string()});
    EXPECT_EQ(refused.err,
              "quillmark: --join registers a vault on a database server: give --server\n");
    const result empty =
        run({"init", "--server", schema.address(), "--join", "--vault", (folder / "d").string()});
    EXPECT_EQ(empty.err, "quillmark: " + schema.address() +
                             " is not a Quillmark vault: it has no settings table\n");
    EXPECT_FALSE(fs::exists(folder / "d"));

    ASSERT_EQ(
        run({"init", "--server", schema.address(), "--vault", (folder / "first").string()}).code,
        exit_ok);
    const fs::path second = folder / "second";
    const result joined =
        run({"init", "--server", schema.address(), "--join", "--vault", second.string()});
    ASSERT_EQ(joined.code, exit_ok) << joined.err;
    EXPECT_EQ(joined.out.rfind("Joined the vault " + second.string() + "\n  Database        " +
                                   schema.address() +
                                   "\n  Containers      in the database, as large objects\n",
                               0),
              0u)
        << joined.out;
    EXPECT_TRUE(fs::is_directory(second / "tmp"));

    std::ofstream(folder / "note.txt", std::ios::binary) << "from the second desktop";
    ASSERT_EQ(run({"checkin", (folder / "note.txt").string()}).code, exit_ok);
    ASSERT_EQ(run({"checkout", "\\note.txt", (folder / "back.txt").string()}).code, exit_ok);
    EXPECT_EQ(test::file_contents(folder / "back.txt"), "from the second desktop");
    const result stats = run({"stats"});
    EXPECT_NE(stats.out.find("  Files           1\n"), std::string::npos) << stats.err;
}

TEST_F(cli_test, a_vault_migrates_to_a_server_with_every_version) {
    test::test_schema schema;
    if (!schema.available()) GTEST_SKIP() << "QUILLMARK_TEST_PG is not set";
    const fs::path vault = folder / "local";
    ASSERT_EQ(run({"init", "--vault", vault.string(), "--disk-size", "5000"}).code, exit_ok);
    const fs::path file = folder / "f.txt";
    const std::vector<std::uint8_t> bytes = test::random_bytes(12000, 1);
    const std::string first(bytes.begin(), bytes.end());
    std::ofstream(file, std::ios::binary) << first;
    ASSERT_EQ(run({"checkin", "--date", "2024-01-01 00:00:00", file.string()}).code, exit_ok);
    std::ofstream(file, std::ios::binary) << "second";
    ASSERT_EQ(run({"checkin", "--date", "2024-02-01 00:00:00", file.string()}).code, exit_ok);

    const result copied = run({"migrate", "--to", schema.address()});
    ASSERT_EQ(copied.code, exit_ok) << copied.err;
    EXPECT_EQ(copied.out.substr(copied.out.find('\n') + 1),
              "1 file, 2 versions, 5 chunks, 4 containers checked: no problems\n"
              "Register it on each desktop with: quillmark init --server " +
                  schema.address() + " --join\n");
    const std::string db = "--db=" + schema.address();
    ASSERT_EQ(
        run({db, "checkout", "--at", "2024-01-15 00:00:00", "\\f.txt", (folder / "old").string()})
            .code,
        exit_ok);
    EXPECT_EQ(test::file_contents(folder / "old"), first);
    ASSERT_EQ(run({db, "checkin", file.string()}).code, exit_ok);  // new keys follow the copied
    EXPECT_EQ(registry_value(platform::registry_root::current_user, "db_path"),
              (vault / "quillmark.db").string());

    EXPECT_EQ(run({"migrate", "--to", schema.address()}).err,
              "quillmark: The database " + schema.address() +
                  " already holds a vault (it has a settings table); nothing was changed\n");
    EXPECT_EQ(run({"migrate", "--to", (folder / "x.db").string()}).err,
              "quillmark: --to takes a database server's address (postgresql://... or "
              "service=NAME), not \"" +
                  (folder / "x.db").string() + "\"\n");
}

TEST_F(cli_test, init_refuses_a_server_address_with_a_password) {
    const result r = run({"init", "--server", "postgresql://someone:secret@host/vault", "--vault",
                          (folder / "v").string()});
    EXPECT_EQ(r.code, exit_failed);
#ifdef QUILLMARK_HAS_POSTGRES
    EXPECT_EQ(r.err,
              "quillmark: The server address holds a password, which would be kept in the "
              "registry: put it in ~/.pgpass, PGPASSFILE or the service file instead\n");
#endif
    EXPECT_FALSE(fs::exists(folder / "v"));
}

TEST_F(cli_test, a_malformed_registry_stops_init_before_the_vault_is_made) {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows registry is no file that could be malformed";
#else
    fs::create_directories(folder / "registry");
    const fs::path file = folder / "registry" / "HKEY_CURRENT_USER.reg";
    std::ofstream(file) << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\X]\n"
                           "garbage\n";
    const fs::path vault = folder / "v";
    const result r = run({"init", "--vault", vault.string()});
    EXPECT_EQ(r.code, exit_failed);
    EXPECT_EQ(r.err.rfind("quillmark: malformed registry file " + file.string() + ", line 4: ", 0),
              0u)
        << r.err;
    EXPECT_FALSE(fs::exists(vault));
#endif
}

class catalogue_cli_test : public cli_test {
  protected:
    void SetUp() override {
        ASSERT_EQ(run({"init", "--vault", (folder / "v").string()}).code, exit_ok);
    }
};

TEST_F(catalogue_cli_test, mkdir_creates_nested_cabinets_and_ls_lists_them) {
    EXPECT_EQ(run({"mkdir", "\\Cab"}).out, "Created \\Cab\n");
    EXPECT_EQ(run({"mkdir", "\\Cab\\Reports"}).out, "Created \\Cab\\Reports\n");
    EXPECT_EQ(run({"mkdir", "\\Cab\\Été"}).code, exit_ok);
    EXPECT_EQ(run({"mkdir", "\\Archive"}).code, exit_ok);

    EXPECT_EQ(run({"ls"}).out, "Archive\\\nCab\\\n");
    EXPECT_EQ(run({"ls", "\\Cab"}).out, "Reports\\\nÉté\\\n");
    const result empty = run({"ls", "\\Cab\\Reports"});
    EXPECT_EQ(empty.code, exit_ok);
    EXPECT_EQ(empty.out, "");
}

TEST_F(catalogue_cli_test, ls_puts_directories_first_and_files_with_their_size) {
    auto repo = std::make_unique<repository>((folder / "v" / "quillmark.db").string());
    const auto root = repo->catalogue().resolve("\\");
    repo->catalogue().create_file("zeta.txt", root->file_id(), 12, "now", "text/plain");
    repo->catalogue().create_file("big.iso", root->file_id(), 5000000000, "now", "text/plain");
    repo->catalogue().create_directory("Zoo", root->file_id(), "now");
    EXPECT_EQ(run({"ls", "\\"}).out, "Zoo\\\nbig.iso   5000000000\nzeta.txt  12\n");
}

TEST_F(catalogue_cli_test, mkdir_refuses_what_a_cabinet_name_may_not_be) {
    ASSERT_EQ(run({"mkdir", "\\Cab\\Reports"}).code, exit_failed);  // no \Cab yet
    ASSERT_EQ(run({"mkdir", "\\Cab"}).code, exit_ok);
    ASSERT_EQ(run({"mkdir", "\\Cab\\Reports"}).code, exit_ok);

    const result duplicate = run({"mkdir", "\\Cab\\reports"});
    EXPECT_EQ(duplicate.code, exit_failed);
    EXPECT_EQ(duplicate.err, "quillmark: \\Cab\\Reports already exists\n");

    for (const char* bad : {"\\Cab\\a b", "\\Cab\\O'Brien", "\\Cab\\a/b", "\\Cab\\"}) {
        const result r = run({"mkdir", bad});
        EXPECT_EQ(r.code, exit_failed) << bad;
        EXPECT_NE(r.err.find("a cabinet or folder name must not be empty nor hold a blank"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_EQ(run({"mkdir", "Cab2"}).err,
              "quillmark: \"Cab2\" is not a full vault path: it must begin with \"\\\"\n");
    EXPECT_EQ(run({"mkdir", "\\Nope\\x"}).err, "quillmark: No such file or directory: Nope\n");
    EXPECT_EQ(run({"ls", "\\Cab"}).out, "Reports\\\n");
}

TEST_F(catalogue_cli_test, search_and_versions_take_their_options_from_the_command_line) {
    const fs::path local = folder / "notes.txt";
    std::ofstream(local) << "notes";
    ASSERT_EQ(run({"mkdir", "\\Cab"}).code, exit_ok);
    ASSERT_EQ(run({"mkdir", "\\Other"}).code, exit_ok);
    for (const char* moment : {"2024-03-10 09:00:00", "2024-03-12 10:30:00"}) {
        ASSERT_EQ(run({"checkin", local.string(), "--to", "\\Cab", "--date", moment,
                       "--description", std::string("as of ") + moment})
                      .code,
                  exit_ok);
    }

    EXPECT_EQ(run({"search", "--name", "NOTES", "--under", "\\Cab", "--from", "2024-03-12", "--to",
                   "2024-03-12"})
                  .out,
              "\\Cab\\notes.txt\t2\t2024-03-10 09:00:00\t2024-03-12 10:30:00\n");
    EXPECT_EQ(run({"search", "--description", "as of 2024-03-10", "--from", "2024-03-13", "--to",
                   "2024-03-14"})
                  .out,
              "");
    EXPECT_EQ(run({"search", "--name", "notes", "--under", "\\Other"}).out, "");
    EXPECT_EQ(run({"versions", "\\Cab\\notes.txt"}).out,
              "2024-03-10 09:00:00\tas of 2024-03-10 09:00:00\n"
              "2024-03-12 10:30:00\tas of 2024-03-12 10:30:00\n");
}

// A line break or a tab typed into a description or a name shows as its
// control picture, so that each record stays one line; the vault keeps the
// text as typed.
TEST_F(catalogue_cli_test, versions_shows_a_description_on_one_line_and_keeps_it) {
    const fs::path local = folder / "notes.txt";
    std::ofstream(local) << "notes";
    const std::string typed = "first line\nsecond\tpart";
    ASSERT_EQ(
        run({"checkin", local.string(), "--date", "2024-03-10 09:00:00", "--description", typed})
            .code,
        exit_ok);
    EXPECT_EQ(run({"versions", "\\notes.txt"}).out,
              "2024-03-10 09:00:00\tfirst line␊second␉part\n");
    repository repo((folder / "v" / "quillmark.db").string());
    EXPECT_EQ(repo.catalogue().resolve("\\notes.txt")->attributes_at(date("2024-03-10 09:00:00")),
              typed);
}

TEST_F(catalogue_cli_test, ls_shows_each_name_on_one_line) {
    {
        repository repo((folder / "v" / "quillmark.db").string());
        const auto root = repo.catalogue().resolve("\\");
        repo.catalogue().create_directory("Tab\there", root->file_id(), "now");
        repo.catalogue().create_file("two\nlines.txt", root->file_id(), 12, "now", "text/plain");
    }
    EXPECT_EQ(run({"ls"}).out, "Tab␉here\\\ntwo␊lines.txt  12\n");
}

TEST_F(catalogue_cli_test, search_shows_each_path_on_one_line) {
    std::ofstream(folder / "notes.txt") << "notes";
    ASSERT_EQ(run({"checkin", (folder / "notes.txt").string(), "--to", "\\Line\nbreak\tx", "--date",
                   "2024-03-10 09:00:00"})
                  .code,
              exit_ok);
    EXPECT_EQ(run({"search", "--name", "notes"}).out,
              "\\Line␊break␉x\\notes.txt\t1\t2024-03-10 09:00:00\t2024-03-10 09:00:00\n");
}

TEST_F(cli_test, info_shows_each_path_on_one_line) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows file name cannot hold a line break or a tab";
#else
    const vault_layout layout = install_vault({.directory = folder / "a\nb\tc"});
    const result r = run({"--db", layout.database.string(), "info"});
    ASSERT_EQ(r.code, exit_ok) << r.err;
    const fs::path shown = folder / "a␊b␉c";
    EXPECT_NE(r.out.find("  Database        " + (shown / "quillmark.db").string() + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("  Data directory  " + (shown / "data").string() + "\n"),
              std::string::npos)
        << r.out;
#endif
}

TEST_F(cli_test, help_of_the_listing_commands_says_how_control_characters_show) {
    for (const char* command : {"info", "ls", "checkin", "search", "versions"}) {
        EXPECT_NE(run({command, "--help"})
                      .out.find("\nEach line is one record: a control character in a name, a "
                                "path or a\ndescription is shown as its Unicode control picture, "
                                "U+2400 plus its code\n(a line break as ␊, a tab as ␉), and DEL "
                                "as ␡ (U+2421).\n"),
                  std::string::npos)
            << command;
    }
}

TEST_F(cli_test, help_lists_the_subcommands_in_order_and_the_exit_codes) {
    const result r = run({"--help"});
    std::size_t at = 0;
    for (const char* name : {"init ", "info ", "ls ", "checkin ", "search ", "versions ",
                             "checkout ", "mkdir ", "verify ", "stats "}) {
        const std::size_t found = r.out.find(std::string("\n  ") + name, at);
        ASSERT_NE(found, std::string::npos) << name << " after offset " << at << " in\n" << r.out;
        at = found + 1;
    }
    EXPECT_NE(r.out.find("Exit codes: 0 success, 1 the command failed, 2 the command line is "
                         "wrong.\n"),
              std::string::npos)
        << r.out;
}

TEST_F(cli_test, usage_errors_exit_with_2) {
    EXPECT_EQ(run({}).code, exit_usage);
    EXPECT_EQ(run({"init", "--chunk-min", "-5"}).code, exit_usage);
    EXPECT_EQ(run({"frobnicate"}).code, exit_usage);
    EXPECT_EQ(run({"--help"}).code, exit_ok);
}

TEST_F(cli_test, info_without_a_registered_vault_says_how_to_make_one) {
    const result r = run({"info"});
    EXPECT_EQ(r.code, exit_failed);
    EXPECT_EQ(r.err,
              "quillmark: No vault is registered for this user: create one with \"quillmark "
              "init\" or name its database with --db\n");
}

TEST_F(cli_test, info_on_a_db_path_that_points_nowhere_reports_it_and_creates_nothing) {
    const std::string missing = (folder / "gone.db").string();
    const result r = run({"--db", missing, "info"});
    EXPECT_EQ(r.code, exit_failed);
    EXPECT_EQ(r.err,
              "quillmark: cannot open database " + missing + ": unable to open database file\n");
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(cli_test, info_on_a_database_that_is_not_a_vault_reports_the_missing_settings) {
    const std::string other = (folder / "other.db").string();
    {
        db_sqlite database;
        database.open(other, db_open_mode::create);
        database.execute("CREATE TABLE notes(text)");
    }
    const result r = run({"--db", other, "info"});
    EXPECT_EQ(r.code, exit_failed);
    EXPECT_EQ(r.err,
              "quillmark: " + other + " is not a Quillmark vault: it has no settings table\n");
}

TEST_F(cli_test, reading_commands_leave_an_empty_file_empty) {
    const fs::path empty = folder / "empty.db";
    std::ofstream{empty};
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"info"},
                                               {"ls"},
                                               {"versions", "\\a"},
                                               {"checkout", "\\a", (folder / "a").string()},
                                               {"search"},
                                               {"verify"},
                                               {"stats"}}) {
        std::vector<std::string> args{"--db", empty.string()};
        args.insert(args.end(), command.begin(), command.end());
        const result r = run(args);
        EXPECT_EQ(r.err, "quillmark: " + empty.string() +
                             " is not a Quillmark vault: it has no settings table\n")
            << command[0];
        EXPECT_EQ(fs::file_size(empty), 0u) << command[0];
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace tuv::tools
