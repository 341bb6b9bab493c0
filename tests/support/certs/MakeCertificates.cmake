# Makes the test certificate authorities and server certificates in OUT with the
# openssl program OPENSSL. Run through `cmake -P`; the build runs it only when a file
# is missing, and it then makes the whole set again so that every certificate is
# signed by the authority beside it.
cmake_minimum_required(VERSION 3.25)

set(days 3650)

function(run)
  execute_process(COMMAND ${OPENSSL} ${ARGN} OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "openssl ${ARGN} failed:\n${err}")
  endif()
endfunction()

function(new_key name)
  run(genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ${OUT}/${name}.key)
  file(CHMOD ${OUT}/${name}.key PERMISSIONS OWNER_READ OWNER_WRITE)
endfunction()

# A self-signed authority: NAME.pem, NAME.key.
function(make_authority name subject)
  new_key(${name})
  run(req -x509 -new -key ${OUT}/${name}.key -out ${OUT}/${name}.pem -days ${days} -subj ${subject}
      -addext "basicConstraints=critical,CA:TRUE"
      -addext "keyUsage=critical,keyCertSign,cRLSign")
endfunction()

# A server certificate NAME.pem, NAME.key for the names in SAN, signed by AUTHORITY.
function(make_server name authority san)
  new_key(${name})
  file(WRITE ${OUT}/${name}.ext
    "basicConstraints=critical,CA:FALSE\n"
    "keyUsage=critical,digitalSignature\n"
    "extendedKeyUsage=serverAuth\n"
    "subjectKeyIdentifier=hash\n"
    "authorityKeyIdentifier=keyid,issuer\n"
    "subjectAltName=${san}\n")
  string(RANDOM LENGTH 16 ALPHABET 0123456789abcdef serial)
  run(req -new -key ${OUT}/${name}.key -out ${OUT}/${name}.csr -subj /CN=quillarn-test-server)
  run(x509 -req -in ${OUT}/${name}.csr -CA ${OUT}/${authority}.pem -CAkey ${OUT}/${authority}.key
      -set_serial 0x1${serial} -days ${days} -extfile ${OUT}/${name}.ext -out ${OUT}/${name}.pem)
  file(REMOVE ${OUT}/${name}.csr ${OUT}/${name}.ext)
endfunction()

if(NOT OPENSSL OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DOPENSSL=<openssl> -DOUT=<folder> -P MakeCertificates.cmake")
endif()
file(MAKE_DIRECTORY ${OUT})

make_authority(ca "/CN=Quillarn Test Authority")
make_server(server ca "IP:127.0.0.1,DNS:localhost")
make_server(wronghost-server ca "DNS:wrong.example")
make_authority(other-ca "/CN=Quillarn Unknown Test Authority")
make_server(untrusted-server other-ca "IP:127.0.0.1,DNS:localhost")
