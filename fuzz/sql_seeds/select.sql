SELECT [user], "a""b" FROM #t -- c;
/* x */