#pragma once

#include <QStringList>

// Random additions to the demo municipality, the same for the same seed: expense
// fichas sharing SIOPE codes (so that sheets sum several fichas per code, with equal
// and with different sums, some on either side of 2^32 cents, with and without
// CFPRO), codes and links that differ only by a trailing blank, funding links with
// Null parts, commitments of type RD and their reinforcements, commitments without
// an origin beside RD commitments, RD commitments whose origin is not of type RD,
// sometimes no RD commitment at all, undated and reversed movement,
// appropriations with links of their own, revenue fichas that change the link lists,
// and the settings of the case. Every ficha that the checks before a run look at is
// related and classified, so that the run goes through.
struct MunicipioAleatorio
{
    QStringList atual;     // statements for the reported exercise's database
    QStringList seguinte;  // for the following exercise's
};

// The settings a run reads, chosen by the case.
struct Cenario
{
    QString execucao;  // PARAMORC.EXECUCAO: "M", "E", "NULL", or empty for no row
    QString rd;        // PARAMEDU.RD: "N", "T", "NULL", or empty for no row
    QString grupos;    // SIOPE_VINCULO of the following exercise, or "NULL"
    bool semRD = false;  // no commitment of type RD at all
};

MunicipioAleatorio municipioAleatorio(quint32 semente, int ano, const Cenario &cenario);
