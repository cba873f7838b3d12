// The holiday rows as gera_feriados writes them (build/data/feriados_tabela.cpp).
#pragma once

namespace avisora::data::detail {

struct FeriadoGerado {
    int ano;
    int mes;
    int dia;
    bool feriado;
    const char *evento; // UTF-8, the day's events joined with "#"
};

extern const FeriadoGerado kFeriadosGerados[];
extern const int kFeriadosGeradosCount;

} // namespace avisora::data::detail
