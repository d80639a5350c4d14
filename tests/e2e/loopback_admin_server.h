#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "admin_server.h"
#include "services/admin_service.h"

// The administration server on a free loopback port with a data folder of its own, and the
// application's administration client pointed at it for as long as this lives.
class LoopbackAdminServer
{
public:
    LoopbackAdminServer() : m_savedSettings(AdminService::apiSettings()) {}
    ~LoopbackAdminServer() { AdminService::apiSettings() = m_savedSettings; }
    LoopbackAdminServer(const LoopbackAdminServer &) = delete;
    LoopbackAdminServer &operator=(const LoopbackAdminServer &) = delete;

    // Starts the server and points the client at it; false (with why in error) when it cannot listen.
    bool start(QString *error)
    {
        AdminServer::Options options;
        options.port = 0;
        options.suspendPort = 0;
        options.dataFolder = m_data.path();
        m_server = std::make_unique<AdminServer>(options);
        if (!m_server->start(error))
            return false;
        const QString base = QString("http://127.0.0.1:%1/api").arg(m_server->port());
        AdminService::apiSettings() = {base, base};
        return true;
    }

private:
    AdminService::ApiSettings m_savedSettings;
    QTemporaryDir m_data;
    std::unique_ptr<AdminServer> m_server;
};
