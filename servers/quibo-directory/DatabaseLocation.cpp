#include "DatabaseLocation.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace quibo::directory {

namespace {

bool isPostgresUrl(const QString &text)
{
    return text.startsWith(u"postgresql://"_s) || text.startsWith(u"postgres://"_s);
}

// A connect option key or value the driver passes on unquoted
// ("options=-csearch_path=name" is fine: only the first "=" separates).
bool isPlainOptionText(const QString &text)
{
    for (const QChar c : text) {
        if (c.isSpace() || c == u';' || c == u'\'' || c == u'\\')
            return false;
    }
    return !text.isEmpty();
}

} // namespace

QString DatabaseLocation::describe() const
{
    if (kind == Kind::Sqlite)
        return sqlitePath;
    QString text = u"postgresql://"_s;
    if (!user.isEmpty())
        text += user + u'@';
    text += host;
    if (port >= 0)
        text += u':' + QString::number(port);
    return text + u'/' + databaseName;
}

std::variant<DatabaseLocation, LocationError> parseDatabaseLocation(const QString &text)
{
    if (text.isEmpty())
        return LocationError{u"the database name is empty"_s};
    DatabaseLocation location;
    if (!isPostgresUrl(text)) {
        location.sqlitePath = text;
        return location;
    }

    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return LocationError{u"not a valid PostgreSQL URL: %1"_s.arg(url.errorString())};
    location.kind = DatabaseLocation::Kind::Postgres;
    location.host = url.host(QUrl::FullyDecoded);
    location.port = url.port(-1);
    location.user = url.userName(QUrl::FullyDecoded);
    location.password = url.password(QUrl::FullyDecoded);
    location.databaseName = url.path(QUrl::FullyDecoded).mid(1);
    if (location.databaseName.isEmpty() || location.databaseName.contains(u'/'))
        return LocationError{
            u"the PostgreSQL URL names no database (postgresql://user:password@host:port/database)"_s};

    QStringList options;
    bool timeoutGiven = false;
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto &[key, value] : items) {
        if (!isPlainOptionText(key) || key.contains(u'=') || !isPlainOptionText(value))
            return LocationError{u"the PostgreSQL URL option \"%1\" cannot be used"_s.arg(key)};
        timeoutGiven = timeoutGiven || key == u"connect_timeout"_s;
        options.append(key + u'=' + value);
    }
    // An unreachable server must give an error, not a start-up that hangs.
    if (!timeoutGiven)
        options.append(u"connect_timeout=5"_s);
    location.connectOptions = options.join(u';');
    return location;
}

} // namespace quibo::directory
