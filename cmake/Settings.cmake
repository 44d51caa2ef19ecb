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


# Interface settings, handed to the interface build (ui/build-settings.ts);
# empty takes the placeholder there, which reaches no real service.
set(QS_UI_SETTINGS QS_ANALYTICS_TOKEN QS_AUTH_API_KEY QS_AUTH_DOMAIN QS_AUTH_PROJECT_ID QS_AUTH_STORAGE_BUCKET
    QS_AUTH_MESSAGING_SENDER_ID QS_AUTH_APP_ID QS_ACCOUNT_SERVICE)
set(QS_UI_ENV "")
foreach(name ${QS_UI_SETTINGS})
  set(${name} "" CACHE STRING "Interface setting ${name}")
  list(APPEND QS_UI_ENV "${name}=${${name}}")
endforeach()

# The local sign-in service: the hosted authentication service's own emulator,
# started by scripts/local-auth. A development build that names no hosted project
# signs in against it; its origin is the only one the page's policy adds for it.
# A release build never does by itself: it ships no such service, and whoever
# listened on that port would receive what is typed into the sign-in forms.
set(QS_AUTH_EMULATOR "auto" CACHE STRING
    "Origin of the local sign-in service, http://127.0.0.1:PORT; auto: http://127.0.0.1:9099 for a build that is not Release and names no QS_AUTH_PROJECT_ID, none otherwise; empty: none")
set(QS_AUTH_EMULATOR_PROJECT "demo-quelvari-studio")
if(QS_AUTH_EMULATOR STREQUAL "auto")
  if(QS_AUTH_PROJECT_ID STREQUAL "" AND NOT CMAKE_BUILD_TYPE STREQUAL "Release")
    set(QS_AUTH_EMULATOR_ORIGIN "http://127.0.0.1:9099")
  else()
    set(QS_AUTH_EMULATOR_ORIGIN "")
  endif()
else()
  set(QS_AUTH_EMULATOR_ORIGIN "${QS_AUTH_EMULATOR}")
endif()
if(NOT QS_AUTH_EMULATOR_ORIGIN STREQUAL ""
   AND NOT QS_AUTH_EMULATOR_ORIGIN MATCHES "^http://127\\.0\\.0\\.1:[1-9][0-9]*$")
  message(FATAL_ERROR "QS_AUTH_EMULATOR must be http://127.0.0.1:PORT, such as http://127.0.0.1:9099, "
                      "or empty; it is \"${QS_AUTH_EMULATOR}\"")
endif()
# The Origin of the program's page (the shell's app_origin, src/shell/gtk/gtk_host.hpp):
# the local sign-in service's relay serves requests of that Origin alone.
set(QS_PAGE_ORIGIN "quelvari://app")
# What a build that signs in to the hosted project cannot do without: `make
# package` stops while any is empty.
set(QS_HOSTED_MISSING "")
foreach(name QS_AUTH_API_KEY QS_AUTH_DOMAIN QS_AUTH_PROJECT_ID QS_AUTH_APP_ID)
  if("${${name}}" STREQUAL "")
    list(APPEND QS_HOSTED_MISSING "${name}")
  endif()
endforeach()
string(REPLACE ";" " " QS_HOSTED_MISSING "${QS_HOSTED_MISSING}")
set(QS_CSP_CONNECT_ALL "${QS_CSP_CONNECT_SOURCES}")
if(NOT QS_AUTH_EMULATOR_ORIGIN STREQUAL "")
  string(APPEND QS_CSP_CONNECT_ALL " ${QS_AUTH_EMULATOR_ORIGIN}")
  # The emulator needs no credentials only for a "demo-" project.
  if(QS_AUTH_PROJECT_ID STREQUAL "")
    list(TRANSFORM QS_UI_ENV REPLACE "^QS_AUTH_PROJECT_ID=.*" "QS_AUTH_PROJECT_ID=${QS_AUTH_EMULATOR_PROJECT}")
  endif()
endif()
list(APPEND QS_UI_ENV "QS_AUTH_EMULATOR=${QS_AUTH_EMULATOR_ORIGIN}")

set(QS_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_SOURCE_DIR}/cmake/settings.hpp.in" "${QS_GENERATED_DIR}/qs/settings.hpp" @ONLY)
# The interface settings as one file, so that a changed setting rebuilds the
# interface; and the settings of scripts/local-auth, read by `make run` and
# scripts/run-e2e (QS_AUTH_EMULATOR empty: the build does not use it; QS_AUTH_SOCKET_OWNER the
# relay's helper, tools/qs-socket-owner of this build).
string(REPLACE ";" "\n" QS_UI_ENV_TEXT "${QS_UI_ENV}")
file(CONFIGURE OUTPUT "${QS_GENERATED_DIR}/ui-settings.env" CONTENT "${QS_UI_ENV_TEXT}\n" @ONLY)
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/local-auth.env"
     CONTENT "QS_AUTH_EMULATOR=${QS_AUTH_EMULATOR_ORIGIN}\nQS_AUTH_EMULATOR_PROJECT=${QS_AUTH_EMULATOR_PROJECT}\nQS_IDENTIFIER=${QS_IDENTIFIER}\nQS_PAGE_ORIGIN=${QS_PAGE_ORIGIN}\nQS_AUTH_SOCKET_OWNER=${CMAKE_BINARY_DIR}/tools/qs-socket-owner\n"
     @ONLY)
# Read by `make package`: the hosted project's settings that this build leaves empty.
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/hosted-project.env"
     CONTENT "QS_HOSTED_MISSING=\"${QS_HOSTED_MISSING}\"\n" @ONLY)
