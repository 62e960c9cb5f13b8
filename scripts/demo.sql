-- SPDX-License-Identifier: Apache-2.0
-- A short tour of the functions, run by scripts/demo.sh.
CREATE DATABASE IF NOT EXISTS demo;
USE demo;
CREATE OR REPLACE TABLE orders (raw VARCHAR(20), amount VARCHAR(20), placed DATE);
INSERT INTO orders VALUES
  ('2023-12-25', '12.50', '2023-12-25'),
  ('12/25/23', ' -1.5e3 ', '2024-02-29'),
  ('20240229', '0x1A', '2000-01-01'),
  ('2023-02-29', '12abc', NULL),
  ('not a date', NULL, '1999-12-31');

SELECT raw, IsDate(raw), amount, IsNumeric(amount), placed, IsDate(placed) FROM orders;

SELECT IsDate(20231225) AS `integer`, IsDate('231225') AS six_digits,
       IsDate('1752-12-31') AS before_1753, IsDate(NULL) AS `null`;

SELECT IsNumeric(42) AS `integer`, IsNumeric(12.5) AS `decimal`, IsNumeric(1e3) AS `double`,
       IsNumeric('inf') AS infinity, IsNumeric('') AS empty;

SELECT ymdToDate(2023, 12, 25) AS integers, ymdToDate('23', '1', '5') AS texts,
       ymdToDate(YEAR(placed), MONTH(placed), DAY(placed)) AS from_a_date,
       ymdToDate(2023, 13, 45) AS unchecked, ymdToDate(2023, 0, 5) AS month_zero,
       ymdToDate(2023.0, 1, 1) AS `decimal`
FROM orders LIMIT 1;
