# Run with -P before the interface is built: stops the build with the command to run when
# the interface's npm packages are not installed (the build never fetches one itself).
if(NOT EXISTS "${WEB_DIR}/node_modules/.bin/vite" OR NOT EXISTS "${WEB_DIR}/node_modules/.bin/tsc")
  message(FATAL_ERROR
    "The interface's npm packages are not installed (${WEB_DIR}/node_modules is missing or incomplete).\n"
    "Run: sh scripts/web-deps.sh   (or: cd desktop/web && npm ci)")
endif()
