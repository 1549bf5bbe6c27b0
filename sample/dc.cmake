# dc.arc: the game's data tables, one table source in sample/dc/ for each entry of the archive.
sample_table_archive(dc .bin)
