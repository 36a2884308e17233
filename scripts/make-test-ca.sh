#!/usr/bin/env bash
# Makes a throw-away CA and one server certificate for the loopback stand-in servers.
# Usage: make-test-ca.sh OUTDIR. The names match the default build settings.
set -euo pipefail
out=${1:?usage: make-test-ca.sh OUTDIR}
mkdir -p "$out"
cd "$out"
[ -f server.pem ] && [ -f ca.pem ] && exit 0
names=(localhost quorvane.localhost www.quorvane.localhost api.quorvane.localhost
       play.quorvane.localhost quorvane-api.workers.localhost other-api.workers.localhost
       assets.quorvane.localhost adoptium.quorvane.localhost)
san=""
for n in "${names[@]}"; do san+="DNS:$n,"; done
san+="IP:127.0.0.1"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 30 \
    -subj "/CN=Quorvane Test CA" -keyout ca.key -out ca.pem \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=quorvane.localhost" \
    -keyout server.key -out server.csr 2>/dev/null
printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30 \
    -extfile server.ext -out server.pem 2>/dev/null
rm -f server.csr server.ext
