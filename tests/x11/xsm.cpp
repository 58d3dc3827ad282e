// kw-xsm: a session manager of the X Session Management Protocol just large enough to end
// one client's session as a desktop's logout does, so that a shell script can watch what the
// real program does then.
//
//   kw-xsm STYLE PROGRAM [ARGS...]
//
// Starts PROGRAM with SESSION_MANAGER pointing here and answers its registration. On SIGUSR1
// it asks every client to save itself for a shutdown, with the interaction STYLE "none" or
// "any"; a client that asks to interact may; when a client is done saving and did not cancel
// the shutdown, it is told to die; when it cancelled, the shutdown is called off. Every step
// is a line on stdout ("registered", "interact-request", "interact-done cancel=1",
// "save-done success=1", "die", "shutdown-cancelled", "closed", "exit STATUS"). kw-xsm ends
// when PROGRAM ends, with status 0 (PROGRAM's status is in the "exit" line), or 2 on misuse
// or failure.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

volatile sig_atomic_t saveRequested = 0;
int interactStyle = SmInteractStyleNone;

struct Client {
    SmsConn conn = nullptr;
    bool cancelled = false;
};
std::vector<Client *> clients;

void say(const std::string &line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

Status registerClient(SmsConn conn, SmPointer, char *previousId) {
    std::free(previousId);
    char *id = SmsGenerateClientID(conn);
    // Without a network address to build an id from, any unique string serves this one client.
    std::string fallback = "1kw-xsm" + std::to_string(::getpid());
    SmsRegisterClientReply(conn, id ? id : fallback.data());
    std::free(id);
    say("registered");
    return 1;
}

void interactRequest(SmsConn conn, SmPointer, int) {
    say("interact-request");
    SmsInteract(conn);
}

void interactDone(SmsConn, SmPointer data, Bool cancelShutdown) {
    static_cast<Client *>(data)->cancelled = cancelShutdown;
    say(std::string("interact-done cancel=") + (cancelShutdown ? "1" : "0"));
}

void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void saveYourselfPhase2Request(SmsConn conn, SmPointer) {
    SmsSaveYourselfPhase2(conn);
}

void saveYourselfDone(SmsConn conn, SmPointer data, Bool success) {
    auto *client = static_cast<Client *>(data);
    say(std::string("save-done success=") + (success ? "1" : "0"));
    if (client->cancelled) {
        client->cancelled = false;
        SmsShutdownCancelled(conn);
        say("shutdown-cancelled");
    } else {
        SmsDie(conn);
        say("die");
    }
}

void closeConnection(SmsConn conn, SmPointer data, int count, char **reasons) {
    SmFreeReasons(count, reasons);
    auto *client = static_cast<Client *>(data);
    for (auto it = clients.begin(); it != clients.end(); ++it)
        if (*it == client) {
            clients.erase(it);
            break;
        }
    delete client;
    // The ICE connection goes when the client closes it (the main loop sees its end).
    SmsCleanUp(conn);
    say("closed");
}

void setProperties(SmsConn, SmPointer, int count, SmProp **props) {
    for (int i = 0; i < count; ++i)
        SmFreeProperty(props[i]);
    std::free(props);
}
void deleteProperties(SmsConn, SmPointer, int count, char **names) {
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}
void getProperties(SmsConn conn, SmPointer) {
    SmsReturnProperties(conn, 0, nullptr);
}

Status newClient(SmsConn conn, SmPointer, unsigned long *mask, SmsCallbacks *cb, char **) {
    auto *client = new Client{conn};
    clients.push_back(client);
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    cb->register_client = {registerClient, client};
    cb->interact_request = {interactRequest, client};
    cb->interact_done = {interactDone, client};
    cb->save_yourself_request = {saveYourselfRequest, client};
    cb->save_yourself_phase2_request = {saveYourselfPhase2Request, client};
    cb->save_yourself_done = {saveYourselfDone, client};
    cb->close_connection = {closeConnection, client};
    cb->set_properties = {setProperties, client};
    cb->delete_properties = {deleteProperties, client};
    cb->get_properties = {getProperties, client};
    return 1;
}

// Only this machine's test program connects; ICE's host check is all the authentication needed.
Bool anyHost(char *) {
    return True;
}

int usage() {
    std::fprintf(stderr, "usage: kw-xsm none|any PROGRAM [ARGS...]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) return usage();
    const std::string style = argv[1];
    if (style == "none")
        interactStyle = SmInteractStyleNone;
    else if (style == "any")
        interactStyle = SmInteractStyleAny;
    else
        return usage();

    // ICE's own handler ends the process when a client goes away; here that is the normal end
    // of a connection, which the main loop closes.
    IceSetIOErrorHandler([](IceConn) {});
    char error[256] = "";
    if (!SmsInitialize("kw-xsm", "1.0", newClient, nullptr, anyHost, sizeof error, error)) {
        std::fprintf(stderr, "kw-xsm: SmsInitialize failed: %s\n", error);
        return 2;
    }
    int nListen = 0;
    IceListenObj *listen = nullptr;
    if (!IceListenForConnections(&nListen, &listen, sizeof error, error) || nListen == 0) {
        std::fprintf(stderr, "kw-xsm: IceListenForConnections failed: %s\n", error);
        return 2;
    }
    for (int i = 0; i < nListen; ++i)
        IceSetHostBasedAuthProc(listen[i], anyHost);
    char *address = IceComposeNetworkIdList(nListen, listen);
    setenv("SESSION_MANAGER", address, 1);
    std::free(address);

    struct sigaction sa {};
    sa.sa_handler = [](int) { saveRequested = 1; };
    sigaction(SIGUSR1, &sa, nullptr);

    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        for (int i = 0; i < nListen; ++i)
            close(IceGetListenConnectionNumber(listen[i]));
        execvp(argv[2], argv + 2);
        std::perror("kw-xsm: exec");
        _exit(127);
    }

    std::vector<IceConn> conns;
    for (;;) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            say("exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)));
            return 0;
        }
        if (saveRequested) {
            saveRequested = 0;
            for (Client *c : clients)
                SmsSaveYourself(c->conn, SmSaveBoth, True, interactStyle, False);
            say("save-yourself");
        }
        std::vector<pollfd> fds;
        for (int i = 0; i < nListen; ++i)
            fds.push_back({IceGetListenConnectionNumber(listen[i]), POLLIN, 0});
        for (IceConn c : conns)
            fds.push_back({IceConnectionNumber(c), POLLIN, 0});
        if (poll(fds.data(), fds.size(), 50) <= 0) continue;
        const std::size_t polled = conns.size();
        for (int i = 0; i < nListen; ++i)
            if (fds[static_cast<std::size_t>(i)].revents & POLLIN) {
                IceAcceptStatus accepted;
                if (IceConn c = IceAcceptConnection(listen[i], &accepted)) conns.push_back(c);
            }
        for (std::size_t k = 0; k < polled; ++k) {
            if (!(fds[static_cast<std::size_t>(nListen) + k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            IceConn c = conns[k];
            const IceProcessMessagesStatus result = IceProcessMessages(c, nullptr, nullptr);
            if (result == IceProcessMessagesConnectionClosed) {
                conns[k] = nullptr;
            } else if (result == IceProcessMessagesIOError || IceConnectionStatus(c) == IceConnectRejected) {
                IceSetShutdownNegotiation(c, False);
                IceCloseConnection(c);
                conns[k] = nullptr;
            }
        }
        std::erase(conns, nullptr);
    }
}
