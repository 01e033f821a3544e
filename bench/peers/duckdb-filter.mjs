// node duckdb-filter.mjs FILE default|narrow: the search's filter written for
// DuckDB over the UTF-8 copy of the data file, rows out as TSV on all cores.
import { DuckDBInstance } from "@duckdb/node-api";

const [file, which = "default"] = process.argv.slice(2);
const names = Array.from({ length: 20 }, (_, i) => `'c${i + 1}'`).join(", ");
const filters = {
    // A header record is dropped; a plan needs at least one access point.
    default: "c1 <> '名前' AND contains(c18, '_')",
    // Area code 03, fixed-rate plans only, at most 2000 yen a month.
    narrow: "c1 <> '名前' AND contains(c18, '03_')"
        + " AND (TRY_CAST(c4 AS INTEGER) = 1 OR TRY_CAST(c19 AS DOUBLE) <> 0)"
        + " AND (TRY_CAST(c6 AS DOUBLE) = 0"
        + " OR TRY_CAST(c5 AS DOUBLE) / TRY_CAST(c6 AS DOUBLE) <= 2000)",
};
const source = `read_csv('${file.replaceAll("'", "''")}', header = false, all_varchar = true,`
    + ` quote = '"', names = [${names}])`;
const instance = await DuckDBInstance.create(":memory:");
const connection = await instance.connect();
await connection.run(`COPY (SELECT * FROM ${source} WHERE ${filters[which]})`
    + ` TO '/dev/stdout' (FORMAT csv, DELIMITER '\t', HEADER false)`);
