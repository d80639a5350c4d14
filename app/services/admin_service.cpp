#include "admin_service.h"

AdminService::AdminService(core::SingletonKey) {}

QCoro::Task<bool> AdminService::isAdmin()
{
    co_return false;
}
