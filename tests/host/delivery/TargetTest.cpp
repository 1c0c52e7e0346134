// Delivery to a task's targets: the target line, the entries a run makes, the credentials in the
// registry, and the web hook against a real receiver on 127.0.0.1 through the outbox's worker.
#include "platform/host/delivery/Credentials.h"
#include "platform/host/delivery/DeliveryWorker.h"
#include "platform/host/delivery/TargetOrder.h"
#include "platform/host/delivery/WebHook.h"
#include "platform/host/history/RunHistory.h"
#include "platform/host/registry/Registry.h"
#include "tests/host/delivery/HookTestServer.h"
#include "tests/host/delivery/SmtpTestServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualClock.h"

#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sqlite3.h>

namespace {

using namespace morvid::test;

TEST(TargetTest, LinesParseOrNameTheirFault) {
    using enum host::TTargetKind;
    struct TRow {
        const char* Line;
        const char* Fault; // a part of it; "" when the line is a target
        host::TTargetKind Kind = WebHook;
        const char* Host = "";
        const char* User = "";
        const char* Credential = "";
        host::THookShape Shape = host::THookShape::Json;
        bool KeepBoth = false;
        const char* Shown = "";
    };
    const TRow rows[] = {
        {"smb://nas/reports/daily credential=office", "", Share, "nas", "", "office",
         host::THookShape::Json, false, "smb://nas/reports/daily"},
        {"  sftp://ops@archive.example:2222/srv/r   exists=keep-both ", "", Sftp, "archive.example",
         "ops", "", host::THookShape::Json, true, "sftp://ops@archive.example:2222/srv/r"},
        {"sftp://[::1]:22/r known-hosts=/etc/kh", "", Sftp, "::1"},
        {"https://hooks.example/T0/B0/xyz kind=Slack", "", WebHook, "hooks.example", "", "",
         host::THookShape::Slack, false, "https://hooks.example/\u2026"},
        {"HTTPS://teams.example kind=teams", "", WebHook, "teams.example", "", "",
         host::THookShape::Teams, false, "HTTPS://teams.example"},
        {"http://127.0.0.1:8080/hook kind=mattermost", "", WebHook, "127.0.0.1", "", "",
         host::THookShape::Mattermost},
        {"http://localhost/hook", "", WebHook, "localhost"},
        {"http://hooks.example/hook", "only to this machine"},
        {"ftp://files.example/in", "is no target"},
        {"/srv/reports", "is no target"},
        {"", "empty"},
        {"sftp://ops:hunter2@archive.example/r", "password does not belong"},
        {"smb://nas", "names its share"},
        {"smb:///share", "names no server"},
        {"sftp://archive.example:99999/r", "no port number"},
        {"sftp://archive.example:22x/r", "no port number"},
        {"https://hooks.example/x kind=discord", "no kind of web hook"},
        {"https://hooks.example/x credential=office", "no option of this target"},
        {"smb://nas/r kind=slack", "no option of this target"},
        {"smb://nas/r exists=maybe", "neither replace nor keep-both"},
        {"smb://nas/r credential", "has no value"},
        {"smb://nas/r\r\nX-Injected: 1", "control characters"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Line);
        host::TDeliveryTarget target;
        const std::string fault = host::ParseDeliveryTarget(row.Line, target);
        if (*row.Fault != '\0') {
            EXPECT_NE(fault.find(row.Fault), std::string::npos) << fault;
            EXPECT_EQ(host::TargetDisplayName(row.Line).find("hunter2"), std::string::npos);
            continue;
        }
        ASSERT_EQ(fault, "");
        EXPECT_EQ(target.Kind, row.Kind);
        EXPECT_EQ(target.Host, row.Host);
        EXPECT_EQ(target.User, row.User);
        EXPECT_EQ(target.Credential, row.Credential);
        EXPECT_EQ(target.Shape, row.Shape);
        EXPECT_EQ(target.KeepBoth, row.KeepBoth);
        if (*row.Shown != '\0') {
            EXPECT_EQ(host::TargetDisplayName(target), row.Shown);
        }
    }
}

std::string WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(TargetTest, ARunMakesOneEntryForEachTargetThatHasSomethingToDeliver) {
    TTempDir dir("morvid-targets");
    host::TMailOrder order;
    order.Run.TaskName = "Doors \"daily\"";
    order.Run.ReportName = "Door events";
    order.Run.Result = "Success!";
    order.Run.FileName = WriteText(dir.File("doors.csv"), "door;opened\n");
    host::TRunRecord pdf;
    pdf.FileName = WriteText(dir.File("doors.pdf"), std::string(2048, 'p'));
    host::TRunRecord failedPart;
    failedPart.Outcome = host::TRunOutcome::Failed;
    order.Further = {pdf, failedPart};
    order.NameExists = 1;
    order.PeriodStart = rtl::EncodeDate(2026, 3, 6);
    order.PeriodEnd = rtl::EncodeDate(2026, 3, 8);
    order.Targets = {"smb://nas/r", "sftp://a.example/r exists=replace", "https://hooks.example/x",
                     "gopher://old", "https://hooks.example/y"};
    struct TRow {
        host::TRunOutcome Outcome;
        std::vector<std::string> Targets; // the entries' lines, in order
        std::size_t Files;                // of each file target's entry
    };
    const TRow rows[] = {
        {host::TRunOutcome::Succeeded,
         {"smb://nas/r exists=keep-both", "sftp://a.example/r exists=replace",
          "https://hooks.example/x", "https://hooks.example/y"},
         2},
        // A failed run wrote nothing to copy; the hook hears of it all the same.
        {host::TRunOutcome::Failed, {"https://hooks.example/x", "https://hooks.example/y"}, 0},
    };
    for (const TRow& row : rows) {
        order.Run.Outcome = row.Outcome;
        const host::TTargetEntries made = host::TargetEntries(order, 1'800'000'000);
        std::vector<std::string> lines;
        for (const host::TOutboxEntry& entry : made.Entries) {
            lines.push_back(entry.Target);
            EXPECT_EQ(entry.Mail.Date, 1'800'000'000);
            if (entry.Target.rfind("https", 0) != 0) {
                ASSERT_EQ(entry.Mail.Attachments.size(), row.Files);
                EXPECT_EQ(entry.Mail.Attachments[1].Name, "doors.pdf");
            } else {
                EXPECT_NE(entry.Mail.Body.find("\"task\":\"Doors \\\"daily\\\"\""),
                          std::string::npos)
                    << entry.Mail.Body;
                EXPECT_NE(entry.Mail.Body.find("\"period\":\"2026-03-06 – 2026-03-08\""),
                          std::string::npos)
                    << entry.Mail.Body;
            }
        }
        EXPECT_EQ(lines, row.Targets);
        ASSERT_EQ(made.Faults.size(), 1u);
        EXPECT_EQ(made.Faults[0].Target, "gopher://old");
        EXPECT_NE(made.Entries.front().Mail.MessageId, made.Entries.back().Mail.MessageId)
            << "each entry has an id of its own";
    }
}

TEST(TargetTest, CredentialsKeepTheirFieldsInTheRegistryAndRefuseBadNames) {
    TTempDir dir("morvid-targets");
    host::TRegistry registry(dir.File("settings.db"));
    const std::vector<host::TCredential> kept{{"archive", "ops", "", "/home/ops/.ssh/id_ed25519"},
                                              {"office", "reports", "CORP", ""}};
    host::WriteCredentials(registry, kept);
    EXPECT_EQ(host::ReadCredentials(registry), kept);
    host::WriteCredentials(registry, {kept[1]});
    EXPECT_EQ(host::ReadCredentials(registry), std::vector<host::TCredential>{kept[1]});

    const std::pair<host::TCredential, const char*> rows[] = {
        {{"office-2.old", "u"}, ""},
        {{"", "u"}, "name"},
        {{".hidden", "u"}, "name"},
        {{"a/b", "u"}, "name"},
        {{std::string(65, 'a'), "u"}, "name"},
        {{"office", "u\nX"}, "control character"},
    };
    for (const auto& [credential, fault] : rows) {
        SCOPED_TRACE(credential.Name);
        const std::string said = host::CredentialFault(credential);
        EXPECT_EQ(said.empty(), *fault == '\0') << said;
        EXPECT_NE(said.find(fault), std::string::npos);
    }
}

TEST(TargetTest, HookRepliesCountAsSentTransientOrFinal) {
    TTempDir dir("morvid-targets");
    const THookTestServer hook(FreeLoopbackPort(), dir.File("hook"));
    const std::pair<int, host::TSendStatus> rows[] = {
        {0, host::TSendStatus::Sent},        {201, host::TSendStatus::Sent},
        {400, host::TSendStatus::Permanent}, {404, host::TSendStatus::Permanent},
        {408, host::TSendStatus::Transient}, {429, host::TSendStatus::Transient},
        {500, host::TSendStatus::Transient}, {503, host::TSendStatus::Transient},
    };
    for (const auto& [status, expected] : rows) {
        SCOPED_TRACE(status);
        hook.Answer(status);
        const host::TSendResult result = host::PostWebHook(hook.Url() + "/T0/secret", "{}");
        EXPECT_EQ(result.Status, expected) << result.Reason;
        if (expected != host::TSendStatus::Sent) {
            EXPECT_EQ(result.Reason,
                      "The web hook answered " + std::to_string(status) + ": refused for the test");
        }
    }
    const host::TSendResult away =
        host::PostWebHook("http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/x", "{}");
    EXPECT_EQ(away.Status, host::TSendStatus::Transient) << away.Reason;
}

TEST(TargetTest, EachKindShapesTheMessageAsItsChatExpects) {
    TTempDir dir("morvid-targets");
    const THookTestServer hook(FreeLoopbackPort(), dir.File("hook"));
    const host::THookRun run{"Doors",
                             "Door events",
                             "2026-03-09 06:00",
                             "",
                             "succeeded",
                             "Success!",
                             {{"doors.csv", 12}, {"doors.pdf", 2048}}};
    const std::pair<host::THookShape, const char*> rows[] = {
        {host::THookShape::Json,
         R"J({"task":"Doors","report":"Door events","due":"2026-03-09 06:00","period":null,)J"
         R"J("outcome":"succeeded","result":"Success!","files":[{"name":"doors.csv","size":12},)J"
         R"J({"name":"doors.pdf","size":2048}]})J"},
        {host::THookShape::Slack,
         R"J({"text":"Doors: succeeded\nReport: Door events\nDue: 2026-03-09 06:00\n)J"
         R"J(Result: Success!\nFile: doors.csv (12 bytes)\nFile: doors.pdf (2.0 KiB)"})J"},
        {host::THookShape::Mattermost, R"J({"text":"Doors: succeeded\nReport: Door events)J"},
        {host::THookShape::Teams,
         R"J({"@type":"MessageCard","@context":"https://schema.org/extensions","summary":)J"
         R"J("Doors: succeeded","title":"Doors: succeeded","sections":[{"facts":[{"name":)J"
         R"J("Report","value":"Door events"},)J"},
    };
    std::size_t sent = 0;
    for (const auto& [shape, start] : rows) {
        SCOPED_TRACE(host::HookShapeWord(shape));
        const host::TSendResult result =
            host::PostWebHook(hook.Url(), host::WebHookMessage(shape, run));
        ASSERT_EQ(result.Status, host::TSendStatus::Sent) << result.Reason;
        const std::string received = hook.Received().at(sent++);
        EXPECT_EQ(received.rfind(std::string("application/json\n") + start, 0), 0u) << received;
    }
}

// An outbox as the client before targets made it: the mail it left queued is sent after the
// upgrade.
TEST(TargetTest, AMailQueuedByTheVersionBeforeTargetsIsSentAfterTheUpgrade) {
    TTempDir dir("morvid-targets");
    const std::string historyFile = dir.File("history.db");
    { const host::TRunHistory history(historyFile); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(historyFile.c_str(), &db), SQLITE_OK);
    const char* earlier = R"sql(
        CREATE TABLE outbox(id INTEGER PRIMARY KEY AUTOINCREMENT, run_id INTEGER NOT NULL,
            task_id TEXT NOT NULL, task_name TEXT NOT NULL, message_id TEXT NOT NULL UNIQUE,
            date INTEGER NOT NULL, sender TEXT NOT NULL, mail_to TEXT NOT NULL,
            mail_cc TEXT NOT NULL, mail_bcc TEXT NOT NULL, subject TEXT NOT NULL,
            body TEXT NOT NULL, attachments TEXT NOT NULL, state TEXT NOT NULL,
            attempts INTEGER NOT NULL, next_attempt INTEGER NOT NULL,
            last_attempt INTEGER NOT NULL, reason TEXT NOT NULL,
            run_started REAL NOT NULL DEFAULT 0, run_format TEXT NOT NULL DEFAULT '',
            claimed_by TEXT NOT NULL DEFAULT '', lease_until INTEGER NOT NULL DEFAULT 0,
            sources TEXT NOT NULL DEFAULT '', spool TEXT NOT NULL DEFAULT '');
        INSERT INTO outbox(run_id, task_id, task_name, message_id, date, sender, mail_to, mail_cc,
            mail_bcc, subject, body, attachments, state, attempts, next_attempt, last_attempt,
            reason) VALUES(0, '{DOORS}', 'Doors', '<before.targets@example.org>', 1800000000,
            char(31) || 'reports@example.org' || char(30),
            char(31) || 'ops@example.org' || char(30), '', '', 'Doors', 'Queued before.', '',
            'queued', 1, 0, 1800000000, '421 Try later');
    )sql";
    ASSERT_EQ(sqlite3_exec(db, earlier, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    const TSmtpTestServer server(FreeLoopbackPort(), dir.File("smtp"), {.Security = "none"});
    host::TSmtpServer settings;
    settings.Host = "127.0.0.1";
    settings.Port = server.Port();
    settings.Security = host::TMailSecurity::None;

    const host::TDeliveryWorker worker(historyFile, settings, {});

    ASSERT_TRUE(server.WaitForMails(1));
    EXPECT_EQ(server.MessageIds(),
              (std::map<std::string, int>{{"<before.targets@example.org>", 1}}));
    const host::TOutbox outbox(historyFile);
    EXPECT_EQ(outbox.Find(1)->Target, "");
}

class TargetWorkerTest : public testing::Test {
protected:
    host::TOutboxEntry Hook(const std::string& path) {
        host::TOutboxEntry entry;
        entry.TaskId = "{DOORS}";
        entry.TaskName = "Doors";
        entry.Target = FHook.Url() + path + " kind=slack";
        entry.Mail.Body = R"({"text":"Doors: succeeded"})";
        entry.Mail.MessageId = host::NewMessageId("targets@localhost");
        entry.Mail.Date = FClock.UnixMs() / 1000;
        FOutbox.Add(entry);
        return entry;
    }

    // Lets the worker's waits pass until the entry is done.
    host::TOutboxEntry Ended(std::int64_t id) {
        std::optional<host::TOutboxEntry> entry;
        while ((entry = FOutbox.Find(id))->State != host::TDeliveryState::Sent &&
               entry->State != host::TDeliveryState::Failed && FClock.AwaitWait()) {
            FClock.Elapse();
        }
        return *FOutbox.Find(id);
    }

    TTempDir FDir{"morvid-targets"};
    THookTestServer FHook{FreeLoopbackPort(), FDir.File("hook")};
    std::string FHistoryFile = FDir.File("history.db");
    host::TRunHistory FHistory{FHistoryFile};
    host::TOutbox FOutbox{FHistoryFile};
    TVirtualClock FClock{UnixMsOfUtc(2026, 12, 8, 6, 0, 0)};
    TClockScope FScope{FClock};
};

TEST_F(TargetWorkerTest, AHookThatIsBusyGetsTheMessageOnceWhenItTakesItAgain) {
    FHook.Answer(503);
    const host::TOutboxEntry entry = Hook("/busy");
    std::mutex lock;
    std::string firstReason;
    const host::TDeliveryWorker worker(FHistoryFile, {}, [&](const host::TOutboxEntry& told) {
        const std::lock_guard<std::mutex> guard(lock);
        if (firstReason.empty()) {
            firstReason = told.Reason;
        }
        FHook.Answer(0);
    });

    const host::TOutboxEntry ended = Ended(entry.Id);

    EXPECT_EQ(ended.State, host::TDeliveryState::Sent);
    EXPECT_EQ(ended.Attempts, 2);
    EXPECT_EQ(FHook.Received().size(), 1u);
    const std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(firstReason, "The web hook answered 503: refused for the test");
}

TEST_F(TargetWorkerTest, AHookThatRefusesFailsAtOnceAndTheReasonKeepsItsAddressOut) {
    FHook.Answer(404);
    const host::TOutboxEntry entry = Hook("/T0/B0/tokenXYZ");
    const host::TDeliveryWorker worker(FHistoryFile, {}, {});

    const host::TOutboxEntry ended = Ended(entry.Id);

    EXPECT_EQ(ended.State, host::TDeliveryState::Failed);
    EXPECT_EQ(ended.Attempts, 1);
    EXPECT_EQ(ended.Reason.find("tokenXYZ"), std::string::npos) << ended.Reason;
    EXPECT_TRUE(FHook.Received().empty());
}

} // namespace
