# Settings supplied with the build. Each is a cache variable; secrets default to empty and are
# set in an uncommitted local-settings.cmake beside the top CMakeLists.txt (see README).
if(EXISTS ${CMAKE_SOURCE_DIR}/local-settings.cmake)
  include(${CMAKE_SOURCE_DIR}/local-settings.cmake)
endif()

macro(tolvix_setting name default doc)
  set(${name} "${default}" CACHE STRING "${doc}")
endmacro()

# Backend options.
tolvix_setting(TOLVIX_FIREBASE_API_KEY "" "Backend web API key (secret)")
tolvix_setting(TOLVIX_FIREBASE_APP_ID "1:000000000000:macos:0000000000000000000000" "Backend application id")
tolvix_setting(TOLVIX_FIREBASE_SENDER_ID "000000000000" "Backend messaging sender id")
tolvix_setting(TOLVIX_FIREBASE_PROJECT_ID "tolvix-online" "Backend project id")
tolvix_setting(TOLVIX_FIREBASE_STORAGE_BUCKET "tolvix-online.appspot.com" "Backend storage bucket")
tolvix_setting(TOLVIX_FIREBASE_BUNDLE_ID "com.tolvix.tolvix2" "Bundle identifier")
# Administration API.
tolvix_setting(TOLVIX_ADMIN_API_BASE_URL "http://127.0.0.1:3001/api" "Administration HTTP API base address (scheme, host, port 3001, path /api)")
tolvix_setting(TOLVIX_COMMUNITY_SUSPEND_API_BASE_URL "http://127.0.0.1:3000/api" "Base address of the community suspension call (port 3000)")
# Support contact on the profile page.
tolvix_setting(TOLVIX_SUPPORT_EMAIL_ADDRESS "destek@tolvix.online" "Support e-mail address")
tolvix_setting(TOLVIX_SUPPORT_PHONE_NUMBER "+90 850 000 00 00" "Support phone number")
# The account wallet top-ups are paid to.
tolvix_setting(TOLVIX_WALLET_PAYEE_NAME "Tolvix Teknoloji A.Ş." "Wallet top-up payee name")
tolvix_setting(TOLVIX_WALLET_PAYEE_BANK "Ziraat Bankası" "Wallet top-up payee bank")
tolvix_setting(TOLVIX_WALLET_PAYEE_IBAN "TR00 0000 0000 0000 0000 0000 00" "Wallet top-up payee IBAN")
# Calls.
tolvix_setting(TOLVIX_STUN_SERVER_HOST "stun.l.google.com" "STUN server host (port 19302)")
# Web address the QR login screen shows.
tolvix_setting(TOLVIX_SERVICE_WEB_ADDRESS "tolvix.online" "Service web address shown on the QR login screen")
# Communities: the invite codes of the two built-in private communities (comma-separated) and the
# base of community invite links (scheme and host, no trailing slash).
tolvix_setting(TOLVIX_PRIVATE_COMMUNITY_INVITE_CODES "QWRT-MNZX-PLKV,RUSH-TIDE-7391" "Invite codes of the built-in private communities")
tolvix_setting(TOLVIX_INVITE_LINK_BASE_URL "https://tolvix.online" "Base address of community invite links")
# Static map image service.
tolvix_setting(TOLVIX_MAP_API_KEY "" "Static map API key (secret)")
tolvix_setting(TOLVIX_STATIC_MAP_BASE_URL "https://maps.googleapis.com" "Static map image service: scheme and host")
# Map search page that a location message opens.
tolvix_setting(TOLVIX_MAP_SEARCH_BASE_URL "https://www.google.com" "Map search page: scheme and host")

configure_file(${CMAKE_SOURCE_DIR}/app/core/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
