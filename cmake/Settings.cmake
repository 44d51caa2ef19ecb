# Settings fixed at build time. The program reads no configuration file; each
# value here can be changed with -D at configure time.
set(QS_PRODUCT_NAME "Quelvari Studio" CACHE STRING "Product name")
set(QS_IDENTIFIER "com.studio.brevanor" CACHE STRING "Application identifier (names the per-user folders)")
set(QS_VERSION "${PROJECT_VERSION}")

set(QS_SUPPORT_ORIGIN "https://support.quelvari-studio.invalid" CACHE STRING "Origin of the support page")
set(QS_UPDATE_ORIGIN "https://updates.quelvari-studio.invalid" CACHE STRING "Origin of the update service")
set(QS_UPDATE_PUBKEY "" CACHE STRING "Update signature public key: base64 of the two-line public-key file")

# Content security policy origins.
set(QS_CSP_CONNECT_SOURCES "https://identitytoolkit.googleapis.com https://securetoken.googleapis.com https://api-js.mixpanel.com"
    CACHE STRING "connect-src: sign-in API, token API and analytics API")
set(QS_CSP_FONT_ORIGIN "https://fonts.gstatic.com" CACHE STRING "font-src: web-font files")
set(QS_CSP_STYLE_ORIGIN "https://fonts.googleapis.com" CACHE STRING "style-src: web-font style sheets")

# Google sign-in: the identity provider's OAuth 2.0 endpoints and the desktop
# client's credentials.
set(QS_OAUTH_AUTHORIZATION_ENDPOINT "https://accounts.google.com/o/oauth2/v2/auth" CACHE STRING "OAuth authorization endpoint")
set(QS_OAUTH_TOKEN_ENDPOINT "https://oauth2.googleapis.com/token" CACHE STRING "OAuth token endpoint")
set(QS_OAUTH_CLIENT_ID "000000000000-00000000000000000000000000000000.apps.googleusercontent.com"
    CACHE STRING "OAuth desktop client identifier")
set(QS_OAUTH_CLIENT_SECRET "" CACHE STRING "OAuth desktop client secret")
set(QS_OAUTH_SCOPE "https://www.googleapis.com/auth/userinfo.email" CACHE STRING "OAuth sign-in scope")

set(QS_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_SOURCE_DIR}/cmake/settings.hpp.in" "${QS_GENERATED_DIR}/qs/settings.hpp" @ONLY)

# Interface settings, handed to the interface build (ui/build-settings.ts);
# empty takes the placeholder there, which reaches no real service.
set(QS_UI_SETTINGS QS_ANALYTICS_TOKEN QS_AUTH_API_KEY QS_AUTH_DOMAIN QS_AUTH_PROJECT_ID QS_AUTH_STORAGE_BUCKET
    QS_AUTH_MESSAGING_SENDER_ID QS_AUTH_APP_ID QS_ACCOUNT_SERVICE)
set(QS_UI_ENV "")
foreach(name ${QS_UI_SETTINGS})
  set(${name} "" CACHE STRING "Interface setting ${name}")
  list(APPEND QS_UI_ENV "${name}=${${name}}")
endforeach()
