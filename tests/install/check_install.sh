#!/usr/bin/env bash
# Installs the built tree into temporary folders and checks what lands there.
#   check_install.sh layout  BUILD SOURCE CMAKE CPACK   cmake --install with DESTDIR and prefix /usr,
#                                                        and with another prefix
#   check_install.sh package BUILD SOURCE CMAKE CPACK   the Debian package made by CPack
# Exit 0 when every check holds, 1 at the first that fails, 77 (skipped) without dpkg-deb.
set -uo pipefail
mode=$1 build=$2 source=$3 cmake=$4 cpack=$5

tmp=$(mktemp -d "${TMPDIR:-/tmp}/avisora-install.XXXXXX")
started=()
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() { echo "FALHA: $*" >&2; exit 1; }
ok() { echo "ok: $*"; }

sons_dir=$build/bin/sons
[ -f "$sons_dir/Musica 1.wav" ] || fail "$sons_dir/Musica 1.wav não existe: construa a árvore antes"
for p in avisora avisora_instala avisora_converte avisora_sincroniza; do
  [ -x "$build/bin/$p" ] || fail "$build/bin/$p não existe: construa a árvore antes"
done

# The files every install holds, relative to the prefix; the autostart entry is apart.
expected_files() {
  printf '%s\n' bin/avisora bin/avisora-converte \
    lib/avisora/avisora lib/avisora/avisora_converte lib/avisora/avisora_instala \
    lib/avisora/avisora_sincroniza lib/avisora/modulos/libavisora_som.so \
    lib/avisora/modulos/libavisora_sincronia.so \
    share/applications/avisora.desktop share/applications/avisora-converte.desktop \
    share/icons/hicolor/scalable/apps/avisora.svg \
    share/man/man1/avisora.1.gz share/man/man1/avisora-converte.1.gz \
    share/doc/avisora/copyright share/doc/avisora/changelog.gz
  (cd "$sons_dir" && for w in *.wav; do echo "lib/avisora/sons/$w"; done)
}

# check_tree ROOT PREFIX SYSCONF: the files under ROOT are exactly those of an install
# into PREFIX (with the autostart entry in SYSCONF), both paths relative to ROOT.
check_tree() {
  local root=$1 prefix=$2 sysconf=$3
  local want got
  want=$( { expected_files | sed "s|^|$prefix/|"; echo "$sysconf/xdg/autostart/avisora.desktop"; } \
          | sed 's|^\./||; s|^/||' | LC_ALL=C sort)
  got=$(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
  [ "$want" = "$got" ] || fail "arquivos instalados em $root diferem do esperado:
$(diff <(echo "$want") <(echo "$got"))"

  local p=$root/$prefix
  for f in bin/avisora bin/avisora-converte lib/avisora/avisora lib/avisora/avisora_converte \
           lib/avisora/avisora_instala lib/avisora/avisora_sincroniza; do
    [ -f "$p/$f" ] && [ -x "$p/$f" ] || fail "$p/$f não é um arquivo executável"
  done
  for w in "$sons_dir"/*.wav; do
    cmp -s "$w" "$p/lib/avisora/sons/$(basename "$w")" || fail "som $(basename "$w") difere do gerado"
  done
  cmp -s "$source/art/icon.svg" "$p/share/icons/hicolor/scalable/apps/avisora.svg" \
    || fail "o ícone instalado não é art/icon.svg"
  command -v readelf >/dev/null || fail "readelf (binutils) não está instalado"
  for f in lib/avisora/avisora lib/avisora/avisora_converte lib/avisora/avisora_instala \
           lib/avisora/avisora_sincroniza lib/avisora/modulos/libavisora_som.so \
           lib/avisora/modulos/libavisora_sincronia.so; do
    if readelf -d "$p/$f" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
      fail "$f ainda procura bibliotecas na árvore de construção"
    fi
  done

  local apps=$p/share/applications auto=$root/$sysconf/xdg/autostart/avisora.desktop
  check_entry "$apps/avisora.desktop" "Name=Avisora" "Exec=avisora" "Icon=avisora" \
    "Comment=Gerenciador de lembretes: avisa na hora certa" "Categories=Office;Calendar;"
  check_entry "$apps/avisora-converte.desktop" "Name=Conversor do Avisora 1.x" \
    "Exec=avisora-converte" "Icon=avisora"
  check_entry "$auto" "Name=Avisora" "Exec=avisora minimize" "X-GNOME-Autostart-enabled=true"
  ok "arquivos de $root"
}

# check_entry FILE LINE...: a desktop entry holding each LINE, valid when the validator is here.
check_entry() {
  local file=$1; shift
  head -n1 "$file" | grep -qx '\[Desktop Entry\]' || fail "$file não começa com [Desktop Entry]"
  for line in "$@"; do
    grep -qxF -- "$line" "$file" || fail "$file não tem a linha $line"
  done
  if command -v desktop-file-validate >/dev/null; then
    local out
    out=$(desktop-file-validate "$file" 2>&1) || fail "desktop-file-validate $file: $out"
  fi
}

# The launchers from an installed tree: the setup tool first, then the program itself.
# Each run gets its own database, registry, runtime and home folders.
fresh_env() {
  local run=$tmp/run.$1
  mkdir -p "$run/home" "$run/xdg"
  chmod 700 "$run/xdg"
  export HOME=$run/home XDG_RUNTIME_DIR=$run/xdg XDG_CONFIG_HOME=$run/home/.config \
         XDG_DATA_HOME=$run/home/.local/share AVISORA_REGISTRY=$run/registry.json \
         AVISORA_DB=$run/dados/avisora.db QT_QPA_PLATFORM=offscreen
}

# check_launcher BIN LAUNCHER PROGRAM ARG...: BIN/LAUNCHER creates the database, then becomes
# PROGRAM (the same process, with ARG...) from the program folder beside BIN.
check_launcher() {
  local bin=$1 launcher=$2 program=$3; shift 3
  local progdir
  progdir=$(readlink -f "$bin/../lib/avisora")
  fresh_env "$launcher.ok"
  "$bin/$launcher" "$@" >"$tmp/$launcher.out" 2>&1 &
  local pid=$!
  started+=("$pid")
  local exe="" i
  for ((i = 0; i < 600; i++)); do
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || break
    [ "$exe" = "$progdir/$program" ] && break
    sleep 0.1
  done
  [ "$exe" = "$progdir/$program" ] \
    || fail "$launcher não passou a $progdir/$program (processo: ${exe:-terminado}): $(cat "$tmp/$launcher.out")"
  [ -f "$AVISORA_DB" ] || fail "$launcher abriu $program sem criar o banco de dados $AVISORA_DB"
  local args want_args
  args=$(tr '\0' '|' <"/proc/$pid/cmdline")
  want_args=$(printf '%s|' "$progdir/$program" "$@")
  [ "$args" = "$want_args" ] || fail "$program recebeu a linha de comando '$args' (esperada '$want_args')"
  kill "$pid"; wait "$pid" 2>/dev/null
  ok "$launcher: banco de dados criado, $program ${*:+com $* }aberto"

  # The setup tool fails (the data folder is a plain file): the program is not started.
  fresh_env "$launcher.falha"
  mkdir -p "$(dirname "$AVISORA_REGISTRY")"
  : >"$(dirname "$AVISORA_DB")"
  local rc=0
  timeout 120 "$bin/$launcher" "$@" >"$tmp/$launcher.err" 2>&1 || rc=$?
  [ "$rc" -ne 0 ] && [ "$rc" -ne 124 ] \
    || fail "$launcher com o banco de dados impossível de criar terminou com $rc"
  grep -q 'avisora_instala:' "$tmp/$launcher.err" \
    || fail "$launcher não mostrou a mensagem de avisora_instala: $(cat "$tmp/$launcher.err")"
  ok "$launcher: falha de avisora_instala relatada, $program não aberto"
}

case $mode in
layout)
  # The Debian layout, staged: prefix /usr under a DESTDIR, autostart entry in /etc.
  DESTDIR=$tmp/root "$cmake" --install "$build" --prefix /usr >"$tmp/install1.log" 2>&1 \
    || fail "cmake --install com DESTDIR: $(cat "$tmp/install1.log")"
  check_tree "$tmp/root" usr etc
  # A prefix of its own (e.g. ~/.local): everything under it.
  "$cmake" --install "$build" --prefix "$tmp/local" >"$tmp/install2.log" 2>&1 \
    || fail "cmake --install --prefix: $(cat "$tmp/install2.log")"
  check_tree "$tmp/local" . etc
  # The launchers work from where they were put, not only from the prefix they were built for.
  check_launcher "$tmp/root/usr/bin" avisora avisora minimize
  check_launcher "$tmp/local/bin" avisora avisora
  check_launcher "$tmp/root/usr/bin" avisora-converte avisora_converte
  ;;
package)
  command -v dpkg-deb >/dev/null || { echo "dpkg-deb não está instalado: pacote não verificado"; exit 77; }
  "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1 \
    || fail "cpack: $(cat "$tmp/cpack.log")"
  deb=$(find "$tmp/pkg" -maxdepth 1 -name 'avisora_*.deb')
  [ -n "$deb" ] && [ "$(echo "$deb" | wc -l)" -eq 1 ] || fail "cpack não fez um avisora_*.deb: $(ls "$tmp/pkg")"
  ok "pacote $(basename "$deb")"

  # Contents: the files of the /usr layout, owned by root, with the usual modes.
  listing=$(dpkg-deb -c "$deb") || fail "dpkg-deb -c $deb"
  want=$( { expected_files | sed 's|^|./usr/|'; echo ./etc/xdg/autostart/avisora.desktop; } | LC_ALL=C sort)
  got=$(echo "$listing" | grep -v '^d' | sed -E 's/^([^ ]+ +){5}//' | LC_ALL=C sort)
  [ "$want" = "$got" ] || fail "conteúdo do pacote difere do esperado:
$(diff <(echo "$want") <(echo "$got"))"
  bad=$(echo "$listing" | awk '$2 != "root/root"')
  [ -z "$bad" ] || fail "arquivos do pacote que não são de root: $bad"
  while read -r perms _ _ _ _ path; do
    case $path in
      */) want_perms=drwxr-xr-x ;;
      ./usr/bin/*|./usr/lib/avisora/avisora*) want_perms=-rwxr-xr-x ;;
      *) want_perms=-rw-r--r-- ;;
    esac
    [ "$perms" = "$want_perms" ] || fail "$path tem permissões $perms (esperado $want_perms)"
  done <<<"$listing"
  ok "conteúdo do pacote"

  # Control fields.
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = avisora ] || fail "Package: $(field Package)"
  echo "$(field Maintainer)" | grep -qE '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' \
    || fail "Maintainer sem nome e endereço de e-mail: $(field Maintainer)"
  [ "$(field Section)" = utils ] || fail "Section: $(field Section)"
  depends=$(field Depends)
  for p in libqt6widgets6 libsqlite3-0 libqt6multimedia6 libqt6svg6 qt6-translations-l10n qt6-qpa-plugins; do
    echo "$depends" | tr ',' '\n' | grep -qE "^ *$p( |\$)" || fail "Depends sem $p: $depends"
  done
  [ "$(echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort | uniq -d)" = "" ] \
    || fail "Depends repete pacotes: $depends"
  description=$(field Description)
  echo "$description" | grep -q 'lembretes' || fail "Description sem o texto em português: $description"
  echo "$description" | grep -q 'reminders' || fail "Description sem o texto em inglês: $description"
  ok "campos de controle (Depends: $depends)"

  # The autostart entry is a configuration file, kept as the user left it on upgrades.
  dpkg-deb -e "$deb" "$tmp/control" || fail "dpkg-deb -e $deb"
  [ "$(cat "$tmp/control/conffiles" 2>/dev/null)" = /etc/xdg/autostart/avisora.desktop ] \
    || fail "conffiles não lista a entrada de início automático: $(cat "$tmp/control/conffiles" 2>/dev/null)"
  ok "conffiles"

  # Debian's own checks of a package: no error and no warning.
  command -v lintian >/dev/null || fail "lintian não está instalado (tools/deps.sh --test o instala)"
  lintian --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 \
    || fail "lintian: $(grep -v 'running with root privileges' "$tmp/lintian.log")"
  ok "lintian sem erros nem avisos"

  # The unpacked package is a working install.
  dpkg-deb -x "$deb" "$tmp/x" || fail "dpkg-deb -x $deb"
  check_tree "$tmp/x" usr etc
  check_launcher "$tmp/x/usr/bin" avisora avisora minimize
  ;;
*)
  fail "modo desconhecido: $mode"
  ;;
esac
