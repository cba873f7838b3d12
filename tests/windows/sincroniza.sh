#!/usr/bin/env bash
# The sync commands of the Windows build under Wine against a real radicale on
# 127.0.0.1 (a Linux program, started here, which the Windows programs reach over
# loopback): two databases standing for two PCs.
#
#   PC A: a reminder with a rule of its own; avisora --sincroniza --servidor URL
#         --usuario ana --senha-stdin (the password read from standard input, through
#         avisora.com and avisora_sincroniza.exe) sends it, the calendar "Avisora" made
#         on the way; the password is then in no file of the run, and a second sync
#         without it finds it in the Credential Manager and sends nothing
#         (tst_cofre_win32 reads the credential itself).
#   PC B: its first sync, with the password from the Credential Manager, brings the
#         reminder with its rule; an edit at B reaches A.
#   A wrong password: exit code 1, the password in no message; the server stopped:
#   exit code 3; avisora --parar-sincronia leaves the collection, the reminders stay.
#   TLS through Schannel: a radicale with a self-signed certificate is refused (exit
#   code 1, its SHA-256 fingerprint named), and synced with once that fingerprint is
#   accepted (--aceita-certificado).
#
#   sincroniza.sh <bin folder of the Windows build> <source folder>
set -euo pipefail
bin=$1
src=$2
run=$src/tools/wine_run.sh
[ -f "$bin/avisora_sincroniza.exe" ] || { echo "FALHA: falta $bin/avisora_sincroniza.exe" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/avisora-sincroniza.XXXXXX")
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FALHA: $*" >&2; exit 1; }
ok() { echo "ok: $*"; }

password='s3nh@ forte:çá'
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
url="http://127.0.0.1:$port/"
printf 'ana:%s\n' "$password" >"$tmp/usuarios"
cat >"$tmp/radicale.conf" <<EOF
[server]
hosts = 127.0.0.1:$port
[auth]
type = htpasswd
htpasswd_filename = $tmp/usuarios
htpasswd_encryption = plain
[rights]
type = owner_only
[storage]
filesystem_folder = $tmp/colecoes
[web]
type = none
[logging]
level = warning
EOF
start_server() {
  /usr/bin/python3 -m radicale --config "$tmp/${1:-radicale}.conf" >/dev/null 2>"$tmp/radicale.log" &
  server=$!
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
    sleep 0.1
  done
  fail "radicale não respondeu na porta $port: $(cat "$tmp/radicale.log")"
}
start_server

# Each PC: its own database and settings file (the registry file, as every test uses).
pc() {
  export AVISORA_DB=$tmp/$1.db AVISORA_REGISTRY=$tmp/$1.json
}
# avisora as cmd runs it (avisora.com); its exit code in $rc, its output in $tmp/out.
avisora() {
  set +e
  "$run" "$bin/avisora.com" "$@" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  set -e
  tr -d '\r' <"$tmp/out" >"$tmp/out.txt"
  tr -d '\r' <"$tmp/err" >"$tmp/err.txt"
}
shows() { grep -qF -- "$1" "$tmp/out.txt" || fail "$2: falta «$1» em: $(cat "$tmp/out.txt" "$tmp/err.txt")"; }

pc a
"$run" "$bin/avisora_instala.exe" >/dev/null || fail "avisora_instala.exe terminou com $?"
avisora --novo "05/01/2027 08:30" "Reunião quinzenal" --regra "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;COUNT=6"
[ "$rc" = 0 ] || fail "--novo: código $rc: $(cat "$tmp/err.txt")"

set +e
printf '%s\n' "$password" | "$run" "$bin/avisora.com" --sincroniza --servidor "$url" --usuario ana --senha-stdin \
  >"$tmp/out" 2>"$tmp/err"
rc=$?
set -e
tr -d '\r' <"$tmp/out" >"$tmp/out.txt"
tr -d '\r' <"$tmp/err" >"$tmp/err.txt"
[ "$rc" = 0 ] || fail "a primeira sincronização de A terminou com $rc: $(cat "$tmp/out.txt" "$tmp/err.txt")"
shows "Enviados: 1;" "a primeira sincronização de A"
ok "A: a senha lida da entrada, o calendário Avisora criado, o lembrete enviado"

# The password in no file or message of the run (the settings file included): only
# the Credential Manager has it, where the next syncs find it.
if grep -rlF -- "$password" "$tmp" --exclude=usuarios --exclude=radicale.conf >/dev/null; then
  fail "a senha está em $(grep -rlF -- "$password" "$tmp" --exclude=usuarios --exclude=radicale.conf)"
fi
grep -q '"Servidor"' "$tmp/a.json" && grep -q '"Calendario": "http' "$tmp/a.json" \
  || fail "as configurações não foram guardadas: $(cat "$tmp/a.json")"
ok "a senha no Gerenciador de Credenciais, em nenhum arquivo nem mensagem"

avisora --sincroniza </dev/null
[ "$rc" = 0 ] || fail "a segunda sincronização de A terminou com $rc: $(cat "$tmp/err.txt")"
shows "Enviados: 0; recebidos: 0;" "a segunda sincronização de A"
ok "A: a segunda sincronização acha a senha guardada e não envia nada"

pc b
"$run" "$bin/avisora_instala.exe" >/dev/null
avisora --sincroniza --servidor "$url" --usuario ana </dev/null
[ "$rc" = 0 ] || fail "a sincronização de B terminou com $rc: $(cat "$tmp/out.txt" "$tmp/err.txt")"
shows "recebidos: 1;" "a sincronização de B"
avisora --lista
shows "05/01/2027 08:30" "a lista de B"
shows "Reunião quinzenal" "a lista de B"
shows "6 vezes" "a regra na lista de B"
ok "B: a senha do Gerenciador de Credenciais, o lembrete recebido com a sua regra"

# An edit at B, through the database as any program writes it, reaches A.
/usr/bin/python3 - "$tmp/b.db" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("UPDATE lembretes SET Lembrete = 'Reunião quinzenal, sala 2'")
db.commit()
EOF
avisora --sincroniza </dev/null
shows "Enviados: 1;" "a sincronização de B depois da edição"
pc a
avisora --sincroniza </dev/null
shows "recebidos: 1;" "a sincronização de A depois da edição em B"
avisora --lista
shows "Reunião quinzenal, sala 2" "a lista de A"
ok "uma edição em B chega a A"

# A wrong password: refused, exit code 1, the password in no message.
set +e
printf 'errada-%s\n' "$password" | "$run" "$bin/avisora.com" --sincroniza --senha-stdin >"$tmp/out" 2>"$tmp/err"
rc=$?
set -e
[ "$rc" = 1 ] || fail "uma senha errada deu o código $rc, não 1: $(cat "$tmp/out" "$tmp/err")"
if grep -qF -- "errada" "$tmp/out" "$tmp/err"; then fail "a senha aparece na mensagem"; fi
ok "senha errada: código 1, a senha em nenhuma mensagem"
printf '%s\n' "$password" | "$run" "$bin/avisora.com" --sincroniza --senha-stdin >/dev/null 2>&1

kill "$server"
wait "$server" 2>/dev/null || true
server=""
avisora --sincroniza </dev/null
[ "$rc" = 3 ] || fail "com o servidor parado, o código foi $rc, não 3: $(cat "$tmp/err.txt")"
ok "servidor parado: código 3"

avisora --parar-sincronia
[ "$rc" = 0 ] || fail "--parar-sincronia terminou com $rc: $(cat "$tmp/err.txt")"
avisora --lista
shows "Reunião quinzenal, sala 2" "a lista de A depois de parar"
ok "--parar-sincronia deixa os lembretes"

# A server whose certificate does not verify: refused, then accepted by its fingerprint.
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -keyout "$tmp/key.pem" -out "$tmp/cert.pem" \
  >/dev/null 2>&1 || fail "openssl não fez o certificado"
fingerprint=$(openssl x509 -in "$tmp/cert.pem" -noout -fingerprint -sha256 | sed 's/.*=//; s/://g' | tr 'A-F' 'a-f')
sed "s|^hosts = .*|hosts = 127.0.0.1:$port\nssl = True\ncertificate = $tmp/cert.pem\nkey = $tmp/key.pem|; s|colecoes|colecoes-tls|" \
  "$tmp/radicale.conf" >"$tmp/tls.conf"
start_server tls
pc c
"$run" "$bin/avisora_instala.exe" >/dev/null
set +e
printf '%s\n' "$password" | "$run" "$bin/avisora.com" --sincroniza --servidor "https://127.0.0.1:$port/" --usuario ana \
  --senha-stdin >"$tmp/out" 2>"$tmp/err"
rc=$?
set -e
tr -d '\r' <"$tmp/err" >"$tmp/err.txt"
[ "$rc" = 1 ] || fail "um certificado autoassinado deu o código $rc, não 1: $(cat "$tmp/out" "$tmp/err.txt")"
grep -qF -- "--aceita-certificado $fingerprint" "$tmp/err.txt" \
  || fail "a recusa não nomeou a impressão digital $fingerprint: $(cat "$tmp/err.txt")"
avisora --sincroniza --aceita-certificado "$fingerprint" </dev/null
[ "$rc" = 0 ] || fail "com a impressão digital aceita, o código foi $rc: $(cat "$tmp/out.txt" "$tmp/err.txt")"
shows "Enviados: 0;" "a sincronização com o certificado aceito"
ok "TLS pelo Schannel: certificado autoassinado recusado, aceito pela impressão digital"
