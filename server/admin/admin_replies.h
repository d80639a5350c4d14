#pragma once
#include <QString>
#include <QtGlobal>
#include <string>
#include <nlohmann/json.hpp>

#include "http_server.h"

// The administration server's JSON replies, {success, data} and {success: false, error}, and the
// small conversions its parts share.
namespace admin_replies {

inline constexpr qint64 dayMs = 86'400'000;

inline HttpResponse reply(int status, nlohmann::ordered_json body)
{
    return {status, std::move(body)};
}
inline HttpResponse ok(nlohmann::ordered_json data)
{
    return reply(200, {{"success", true}, {"data", std::move(data)}});
}
inline HttpResponse fail(int status, const std::string &error)
{
    return HttpServer::failure(status, error);
}

inline std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace admin_replies
