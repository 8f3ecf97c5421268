# Writes OUTPUT, a source file that holds the SHA-256 of the core library's archive ARCHIVE: it
# changes with the code, the compiler and its flags, and is the same for every program that links
# that archive, so that outputs made by one are known to the other.
file(SHA256 "${ARCHIVE}" digest)
file(WRITE "${OUTPUT}" "// Made by CoreDigest.cmake when the core library is built.\n"
  "namespace thumbrix {\nextern const char kCoreDigest[] = \"${digest}\";\n}\n")
