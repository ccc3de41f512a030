#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Support/ScriptedHTTPSServer.hpp"

namespace tovrin {

// The hosted team service of one workspace, on 127.0.0.1 over HTTPS (its authority for
// TOVRIN_TEST_CA). It keeps what the real service keeps and refuses what it refuses:
// invite codes with their role, uses and expiry; members with their session tokens and
// roles; 401 for a missing or unknown bearer token; 403 for what only owners may do; 409
// when the only owner would leave a workspace that others are still in; 400 for a body
// of the wrong shape. Failures carry the {"error": text} envelope. It signs URLs for the
// objects, only writes under the caller's own folders, and serves them itself, checking
// the method, the key and the expiry of each signed URL.
class TeamServiceDouble {
public:
    struct Member {
        std::string id;
        std::string name;
        std::string slug;
        std::string role;
        std::string joinedAt;
        std::string device;
    };

    explicit TeamServiceDouble(const std::filesystem::path& folder, std::string workspaceName = "Acme Studio");

    std::string baseURL() const; // "https://127.0.0.1:<port>"
    std::filesystem::path authorityFile() const;
    std::string workspaceID() const { return "ws-1"; }

    // A code that makes `role` members, for `uses` people until `days` from now (negative:
    // already expired).
    void addCode(const std::string& code, const std::string& role, int uses = 25, int days = 7);
    // A member who is already in the workspace, with a session token of their own.
    std::string addMember(const std::string& name, const std::string& role);

    std::vector<Member> members() const;
    std::map<std::string, std::string> objects() const; // key → bytes
    void putObject(const std::string& key, const std::string& bytes);
    std::vector<ScriptedHTTPSServer::Request> requests() const { return m_server.requests(); }
    // The requests of one path ("/api/team/join"), in order.
    std::vector<ScriptedHTTPSServer::Request> requests(const std::string& path) const;

    // Every following request of `path` gets this status and body (with a JSON content
    // type) instead of the service's answer; a status of 0 clears the scripted answer.
    void answer(const std::string& path, int status, std::string body);
    // What api/team/me says about leaving; none: the key is left out.
    void setCanLeave(std::optional<bool> canLeave);
    // How long the URLs it signs stay valid.
    void setSignedLifetime(int seconds);

private:
    ScriptedHTTPSServer::Answer serve(const ScriptedHTTPSServer::Request& request);
    ScriptedHTTPSServer::Answer serveBlob(const ScriptedHTTPSServer::Request& request);
    const Member* caller(const ScriptedHTTPSServer::Request& request) const;
    std::string signature(const std::string& method, const std::string& key, long long expires) const;

    struct Code {
        std::string role;
        int usesLeft = 0;
        long long expiresAt = 0;
    };

    mutable std::mutex m_mutex;
    std::string m_workspaceName;
    std::map<std::string, Code> m_codes;
    std::vector<Member> m_members;
    std::map<std::string, std::string> m_tokens; // token → member id
    std::map<std::string, std::string> m_objects;
    std::map<std::string, ScriptedHTTPSServer::Answer> m_scripted;
    std::optional<bool> m_canLeave;
    bool m_canLeaveScripted = false;
    int m_signedLifetime = 900;
    int m_nextMember = 1;
    std::string m_secret;
    ScriptedHTTPSServer m_server; // last: it stops before the state it serves goes
};

} // namespace tovrin
