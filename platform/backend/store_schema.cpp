#include "store_schema.h"

namespace backend::detail {
namespace {

const char *const schema[] = {
    "CREATE TABLE IF NOT EXISTS documents ("
    " parent TEXT NOT NULL, id TEXT NOT NULL, data TEXT NOT NULL, seq INTEGER NOT NULL,"
    " create_time INTEGER NOT NULL, update_time INTEGER NOT NULL, owner TEXT NOT NULL DEFAULT '',"
    " PRIMARY KEY (parent, id)) WITHOUT ROWID",
    // One row per field path of each document: the order-preserving key of its value (a map's key
    // is a digest of its entries, which have rows of their own).
    "CREATE TABLE IF NOT EXISTS field_index ("
    " parent TEXT NOT NULL, doc_id TEXT NOT NULL, field TEXT NOT NULL, key BLOB NOT NULL,"
    " PRIMARY KEY (parent, doc_id, field)) WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS field_order ON field_index (parent, field, key, doc_id)",
    // Newest first across collections (the administration's message pages).
    "CREATE INDEX IF NOT EXISTS documents_by_time ON documents (create_time)",
    // How many documents each collection got created in each hour (create_time / 3600000): counts
    // over many collections without reading them.
    "CREATE TABLE IF NOT EXISTS collection_counts ("
    " parent TEXT NOT NULL, hour INTEGER NOT NULL, documents INTEGER NOT NULL,"
    " PRIMARY KEY (parent, hour)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID",
    "INSERT OR IGNORE INTO meta (name, value) VALUES ('write_seq', 0)",
    // The server time of the last write (a clock later than the next writer's counts as its now).
    "INSERT OR IGNORE INTO meta (name, value) VALUES ('last_write_ms', 0)",
    // The QR login requests signed-out installations made within the last window (qr_request_quota.h).
    "CREATE TABLE IF NOT EXISTS qr_request_events (installation TEXT NOT NULL, at_ms INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS qr_request_events_by_installation ON qr_request_events (installation, at_ms)",
    "CREATE INDEX IF NOT EXISTS qr_request_events_by_time ON qr_request_events (at_ms)",
    "CREATE TABLE IF NOT EXISTS auth_users ("
    " uid TEXT PRIMARY KEY, phone TEXT UNIQUE, email TEXT, display_name TEXT, photo_url TEXT,"
    " email_verified INTEGER NOT NULL DEFAULT 0, disabled INTEGER NOT NULL DEFAULT 0,"
    " created_ms INTEGER NOT NULL, last_sign_in_ms INTEGER)",
    "CREATE TABLE IF NOT EXISTS auth_verifications ("
    " id TEXT PRIMARY KEY, phone TEXT NOT NULL, code_hash BLOB NOT NULL, salt BLOB NOT NULL,"
    " expires_ms INTEGER NOT NULL, failed_tries INTEGER NOT NULL DEFAULT 0, state TEXT NOT NULL,"
    " resend_token INTEGER NOT NULL, created_ms INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS auth_verifications_phone ON auth_verifications (phone, resend_token)",
    "CREATE INDEX IF NOT EXISTS auth_verifications_expiry ON auth_verifications (expires_ms)",
    // What the limits of a phone number count: codes sent to it (with their verification) and
    // wrong codes tried for it, across its verifications and every installation; kept only as
    // long as a limit looks back.
    "CREATE TABLE IF NOT EXISTS auth_phone_events ("
    " phone TEXT NOT NULL, kind TEXT NOT NULL, at_ms INTEGER NOT NULL, verification TEXT)",
    "CREATE INDEX IF NOT EXISTS auth_phone_events_by_phone ON auth_phone_events (phone, kind, at_ms)",
    "CREATE INDEX IF NOT EXISTS auth_phone_events_by_time ON auth_phone_events (at_ms)",
    "CREATE INDEX IF NOT EXISTS auth_phone_events_by_verification ON auth_phone_events (verification)",
    // The same for the codes each installation asked for, whichever numbers they went to.
    "CREATE TABLE IF NOT EXISTS auth_installation_events ("
    " installation TEXT NOT NULL, at_ms INTEGER NOT NULL, verification TEXT)",
    "CREATE INDEX IF NOT EXISTS auth_installation_events_by_installation ON auth_installation_events (installation, "
    "at_ms)",
    "CREATE INDEX IF NOT EXISTS auth_installation_events_by_verification ON auth_installation_events (verification)",
    // One row per sign-in of an installation; only the token's hash is kept.
    "CREATE TABLE IF NOT EXISTS auth_credentials ("
    " token_hash BLOB PRIMARY KEY, uid TEXT NOT NULL, installation TEXT NOT NULL,"
    " created_ms INTEGER NOT NULL, revoked_ms INTEGER) WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS auth_credentials_installation ON auth_credentials (uid, installation)",
    "CREATE TABLE IF NOT EXISTS auth_id_tokens ("
    " token_hash BLOB PRIMARY KEY, credential_hash BLOB NOT NULL, uid TEXT NOT NULL,"
    " expires_ms INTEGER NOT NULL) WITHOUT ROWID",
};

} // namespace

std::span<const char *const> storeSchema()
{
    return schema;
}

} // namespace backend::detail
