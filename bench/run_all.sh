#!/usr/bin/env bash
# Builds the benchmark programs and runs them all; one line per figure:
#   name  value  unit  note (the goal, or what was counted)
# and at the end each figure that has a goal beside its floor, measured in the same run
# (the machines are shared and noisy: the ratios are what to compare, not the times).
#
#   bench/run_all.sh            every figure but the idle minute (about 10 minutes)
#   bench/run_all.sh --ocioso   also the resident program's idle minute (two more)
#
# BUILD (default build) is the build folder; AVISORA_BENCH_DIR the folder for the
# fixture databases (default the temporary folder; it should be a real disk, since
# every post waits for a synced commit). The figures are medians where a program
# says so; none is a pass or a fail.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" >/dev/null
targets=(bench_due_check bench_paging bench_converter bench_bandeja_minima bench_janelas_minimas bench_linha_de_comando avisora avisora_instala)
grep -q 'bench_engine' bench/CMakeLists.txt && targets+=(bench_engine)
cmake --build "$BUILD" -j2 --target "${targets[@]}" >/dev/null
export QT_QPA_PLATFORM=offscreen TZ=${TZ:-America/Sao_Paulo} LANG=C.UTF-8 LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/avisora-bench-run.XXXXXX)}
chmod 700 "$XDG_RUNTIME_DIR"
bin="$BUILD/bin"
saida=$(mktemp /tmp/avisora-bench-figuras.XXXXXX)
trap 'rm -f "$saida"' EXIT
{
echo "# $(date -u +%Y-%m-%dT%H:%MZ) $(uname -m), $(nproc) núcleos, $(git rev-parse --short HEAD 2>/dev/null)"
"$bin/bench_due_check"
echo "# 500 windows offscreen, avisora's and the floor's (500 bare windows of the same make-up), side by side"
"$bin/bench_janelas_minimas"
"$bin/bench_due_check" --janelas
"$bin/bench_paging"
"$bin/bench_converter"
echo "# the command line at 10^6 reminders, beside the sqlite3 shell running the same query on the same file"
"$bin/bench_linha_de_comando"
if [ -x bench/bench_janelas_x.sh ]; then
  echo "# 500 windows in a real X session: avisora at the change of the minute, and the floor"
  AVISORA_BIN="$bin" bench/bench_janelas_x.sh
fi
AVISORA_BIN="$bin" bench/bench_resident.sh "$@"
echo "# avisora started as the autostart entry starts it, into the tray"
AVISORA_BIN="$bin" AVISORA_BENCH_ARGS=minimize bench/bench_resident.sh | sed 's/^residente\./residente.minimize./'
echo "# the same for the smallest Qt program with a tray icon: the floor under avisora's figures"
AVISORA_BIN="$bin" AVISORA_BENCH_PROGRAMA=bench_bandeja_minima bench/bench_resident.sh
if [ -x "$bin/bench_engine" ]; then
  echo "# bench_engine: the engine's own figures (due query against the C API, cursor steps), in µs"
  "$bin/bench_engine" | sed 's/^/# /'
fi
} | tee "$saida"

# figure NAME: its value in this run, empty when it was not measured.
valor() { awk -v n="$1" '$1 == n {print $2; exit}' "$saida"; }
# razao LABEL FIGURE FLOOR GOAL [inverse]: the figure, its floor, the ratio, the goal.
razao() {
  local a b
  a=$(valor "$2"); b=$(valor "$3")
  if [ -z "$a" ] || [ -z "$b" ]; then
    printf '%-34s %s\n' "$1" "não medido nesta execução"
    return
  fi
  awk -v l="$1" -v a="$a" -v b="$b" -v g="$4" -v inv="${5:-}" 'BEGIN {
    r = (inv == "" ? a / b : b / a)
    printf "%-34s %12.3f | piso %12.3f | razão %6.2f | meta %s\n", l, a, b, r, g }'
}
# absoluto LABEL FIGURE GOAL: a figure whose goal is a time of its own.
absoluto() {
  local a
  a=$(valor "$2")
  printf '%-34s %12s | meta %s\n' "$1" "${a:-não medido}" "$3"
}
echo
echo "# cada figura com meta, ao lado do seu piso medido nesta mesma execução"
razao "janelas500 por janela (offscreen)" janelas500.por_janela piso.janelas500.por_janela "razão <= 2"
razao "janelas500 por janela (X)" x.janelas500.por_janela piso.x.janelas500.por_janela "razão <= 2"
absoluto "janelas500 todas mapeadas (X), ms" x.janelas500.todas_mapeadas "<= 10000 ms depois da virada do minuto"
absoluto "bandeja fecha as 500 (X), ms" x.bandeja.fecha_500 "<= 2000 ms, marcas limpas"
razao "1a janela após a virada (X), ms" x.primeira_janela.mediana piso.x.primeira_janela.mediana "<= 100 ms (piso: uma janela mínima, já aquecido)"
razao "busca Futuros, 1as linhas, ms" "busca.futuros[n=1000000]" "piso.busca.futuros.64_linhas_C[n=1000000]" "<= 50 ms; memória independente de n"
razao "--lista --futuros | head -1, ms" "cli.lista_futuros_head1.primeira_linha[n=1000000]" "piso.sqlite3.cli.lista_futuros_head1.primeira_linha[n=1000000]" "<= 100 ms a 1a linha (piso: o shell sqlite3)"
absoluto "--lista --futuros | head -1, MiB" "cli.lista_futuros_head1.pico[n=1000000]" "<= 40 MiB de pico"
razao "--procura palavra rara, ms" "cli.procura_rara.fim[n=1000000]" "piso.sqlite3.cli.procura_rara.fim[n=1000000]" "<= 50 ms (piso: o shell sqlite3)"
razao "conversor, velocidade" conversor.registros_por_s conversor.referencia_C_por_s ">= 1.0 da referência (razão = conversor / referência)"
razao "residente Rss, MiB" residente.memoria_Rss_20s bench_bandeja_minima.memoria_Rss_20s "razão <= 1.25"
razao "residente exec até o ícone, ms" residente.ate_o_icone bench_bandeja_minima.ate_o_icone "razão <= 1.2"
razao "na bandeja (minimize) Rss, MiB" residente.minimize.memoria_Rss_20s bench_bandeja_minima.memoria_Rss_20s "razão <= 1.25"
razao "na bandeja (minimize) até o ícone" residente.minimize.ate_o_icone bench_bandeja_minima.ate_o_icone "razão <= 1.2"
