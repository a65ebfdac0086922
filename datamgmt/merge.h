// Merging a second data file into the loaded one: its variables (cases matched by order or by
// keys), its cases (appended), or its text values.
#pragma once
#include <vector>

#include "library/zorfil.h"

namespace zor::datmgmt {

enum class Unmatched { Fill, Delete, Abort };
enum class MatchMode { Unrelational, Relational, Hierarchical };

struct MergeOptions {
  Unmatched unmatched = Unmatched::Fill;
  MatchMode mode = MatchMode::Unrelational;
  int key1 = 0;            // variable of file I, 0 the case names
  int key2 = 0;            // variable of file II, 0 the case names
  bool alpha = false;      // keys compared by their texts
};

// The builders return 0 with the merged file, or the number of the message that refuses.
int MergeVariables(const zorfil::DataFile& one, const zorfil::DataFile& two, const MergeOptions& options,
                   zorfil::DataFile& out);
int MergeCases(const zorfil::DataFile& one, const zorfil::DataFile& two, zorfil::DataFile& out);
int MergeAlpha(const zorfil::DataFile& one, const zorfil::DataFile& two, bool replace, bool fromTwo,
               zorfil::DataFile& out);
// Two text-value tables as one: duplicated texts and codes taken from the chosen file, at
// most 2,200 entries (file II's highest codes dropped), code order, at most 720 labels.
std::vector<zorfil::TextValue> MergeTextTables(const std::vector<zorfil::TextValue>& one,
                                               const std::vector<zorfil::TextValue>& two, bool fromTwo);

// The feature: 2 when the work file was replaced by the merged file.
int MergeFiles();

}  // namespace zor::datmgmt
