#include "CommandLine.h"

using namespace Qt::StringLiterals;

namespace quibo::directory {

namespace {

std::variant<std::pair<QString, quint16>, CommandLineError> parseListen(const QString &option, const QString &text)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return CommandLineError{u"%1 needs HOST:PORT, for example 0.0.0.0:%2"_s.arg(option).arg(
            option == u"--listen"_s ? 80 : 443)};
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (host.isEmpty() || !ok || port > 65535)
        return CommandLineError{
            u"%1 needs HOST:PORT with a port from 0 to 65535, not \"%2\""_s.arg(option, text)};
    return std::pair{host, static_cast<quint16>(port)};
}

} // namespace

std::variant<CommandLine, CommandLineError> parseCommandLine(const QStringList &arguments)
{
    CommandLine line;
    bool setAction = false;
    const auto chooseAction = [&](CommandLine::Action action) -> std::optional<CommandLineError> {
        if (setAction)
            return CommandLineError{u"--set-broadcast and --clear-broadcast cannot be combined"_s};
        setAction = true;
        line.action = action;
        return std::nullopt;
    };

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString option = arguments.at(i);
        std::optional<QString> inlineValue;
        if (const qsizetype eq = option.indexOf(u'='); option.startsWith(u"--"_s) && eq > 0) {
            inlineValue = option.mid(eq + 1);
            option.truncate(eq);
        }
        static const QStringList valued{u"--listen"_s,   u"--database"_s,  u"--set-broadcast"_s,
                                        u"--threads"_s,  u"--tls-cert"_s,  u"--tls-key"_s,
                                        u"--state-dir"_s, u"--https-listen"_s};
        const bool takesValue = valued.contains(option);
        QString value;
        if (takesValue) {
            if (inlineValue)
                value = *inlineValue;
            else if (i + 1 < arguments.size())
                value = arguments.at(++i);
            else
                return CommandLineError{u"%1 needs a value"_s.arg(option)};
        } else if (inlineValue) {
            return CommandLineError{u"%1 takes no value"_s.arg(option)};
        }

        if (option == u"--help"_s || option == u"-h"_s) {
            line.action = CommandLine::Action::Help;
            return line;
        } else if (option == u"--version"_s) {
            line.action = CommandLine::Action::Version;
            return line;
        } else if (option == u"--listen"_s || option == u"--https-listen"_s) {
            const auto listen = parseListen(option, value);
            if (const auto *error = std::get_if<CommandLineError>(&listen))
                return *error;
            const auto &[host, port] = std::get<std::pair<QString, quint16>>(listen);
            (option == u"--listen"_s ? line.host : line.httpsHost) = host;
            (option == u"--listen"_s ? line.port : line.httpsPort) = port;
        } else if (option == u"--tls-cert"_s || option == u"--tls-key"_s || option == u"--state-dir"_s) {
            if (value.isEmpty())
                return CommandLineError{u"%1 needs a file name"_s.arg(option)};
            if (option == u"--tls-cert"_s)
                line.tlsCertificate = value;
            else if (option == u"--tls-key"_s)
                line.tlsKey = value;
            else
                line.stateFolder = value;
        } else if (option == u"--secure-only"_s) {
            line.secureOnly = true;
        } else if (option == u"--database"_s) {
            if (value.isEmpty())
                return CommandLineError{u"--database needs a file name or a postgresql:// URL"_s};
            line.database = value;
        } else if (option == u"--set-broadcast"_s) {
            if (auto error = chooseAction(CommandLine::Action::SetBroadcast))
                return *error;
            line.broadcastFile = value;
        } else if (option == u"--clear-broadcast"_s) {
            if (auto error = chooseAction(CommandLine::Action::ClearBroadcast))
                return *error;
        } else if (option == u"--threads"_s) {
            bool ok = false;
            line.threads = value.toInt(&ok);
            if (!ok || line.threads < 1 || line.threads > 1024)
                return CommandLineError{u"--threads needs a number from 1 to 1024"_s};
        } else if (option.startsWith(u'-')) {
            return CommandLineError{u"unknown option \"%1\""_s.arg(option)};
        } else {
            return CommandLineError{u"unexpected argument \"%1\""_s.arg(option)};
        }
    }
    if (line.tlsCertificate.isEmpty() != line.tlsKey.isEmpty())
        return CommandLineError{u"--tls-cert and --tls-key go together"_s};
    return line;
}

QString helpText()
{
    return uR"(Usage:
  quibo-directory [--listen HOST:PORT] [--database DB] [--threads N]
                  [--tls-cert FILE --tls-key FILE] [--state-dir DIR]
                  [--https-listen HOST:PORT] [--secure-only]
  quibo-directory [--database DB] --set-broadcast FILE
  quibo-directory [--database DB] --clear-broadcast
  quibo-directory --help | --version

The Quibo32 directory server: keeps the users' handles, registration data and the
addresses they are online at, and answers the client's requests over HTTP and
over TLS 1.3, on the same port.

Options:
  --listen HOST:PORT     Address and port to serve HTTP and TLS on (default
                         0.0.0.0:80).
                         Ports below 1024 need root or the CAP_NET_BIND_SERVICE
                         capability, e.g.:
                           setcap cap_net_bind_service=+ep quibo-directory
                         Port 0 picks a free port; the one chosen is printed.
  --database DB          An SQLite file (default quibo-directory.sqlite in the
                         current folder; created when missing) or a PostgreSQL URL
                         postgresql://USER:PASSWORD@HOST:PORT/DATABASE[?OPTION=VALUE],
                         which several directory servers may share.
  --threads N            Requests served at the same time (default 16). Each one
                         keeps its own database connection.
  --tls-cert FILE        The TLS certificate (PEM) and its private key (PEM,
  --tls-key FILE         without a passphrase). Without them the server makes a
                         self-signed one on first start, quibo-directory.crt and
                         quibo-directory.key (readable by its owner alone), and
                         uses it from then on.
  --state-dir DIR        Where that self-made certificate is kept: by default
                         beside an SQLite database, and in the current folder
                         for PostgreSQL.
  --https-listen HOST:PORT
                         Also serve TLS alone on this address and port.
  --secure-only          Refuse the classic registration, the classic logon
                         (writeip.cgi) and the classic password read-out, for
                         every account: only the secure requests write.
  --set-broadcast FILE   Set the message every client shows at logon: UTF-8 text,
                         at most 5 lines of at most 80 bytes. Then exit.
  --clear-broadcast      Remove the broadcast message. Then exit.
  --version              Show the version.
  -h, --help             Show this help.

The server runs until it gets SIGINT or SIGTERM.
)"_s;
}

} // namespace quibo::directory
