# Writes OUTPUT, a source file that holds one SHA-256 over the core's library archives ARCHIVES
# (separated by |), in the order given: it changes with the code of any of them, the compiler and
# its flags, and is the same for every program that links those archives, so that outputs made by
# one are known to the other.
string(REPLACE "|" ";" archives "${ARCHIVES}")
set(digests)
foreach(archive ${archives})
  file(SHA256 "${archive}" digest)
  string(APPEND digests "${digest}\n")
endforeach()
string(SHA256 digest "${digests}")
file(WRITE "${OUTPUT}" "// Made by CoreDigest.cmake when the core's libraries are built.\n"
  "namespace thumbrix {\nextern const char kCoreDigest[] = \"${digest}\";\n}\n")
