# ai.arc: the enemies' battle AI rule files, one table source in sample/ai/ for each, the entry
# named as the character definition's AI name.
sample_table_archive(ai "")
