# Writes zept.data.json beside the data package: its size and SHA-256 digest,
# which the page checks before the program reads a byte of it.
#   cmake -DPACKAGE=.../zept.data -P cmake/web-manifest.cmake
file(SIZE "${PACKAGE}" size)
file(SHA256 "${PACKAGE}" digest)
file(WRITE "${PACKAGE}.json" "{\"size\": ${size}, \"sha256\": \"${digest}\"}\n")
