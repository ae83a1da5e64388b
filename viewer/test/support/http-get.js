// node http-get.js URL [HEADERS_JSON]: one GET, run where the test needs the
// request to come from (a test host); prints { status, headers, body (in
// base64) } as JSON. Gives up after 10 s, with status 1.

import { request } from 'node:http';

const [url, headers = '{}'] = process.argv.slice(2);
const req = request(url, { headers: JSON.parse(headers) }, (res) => {
  const chunks = [];
  res.on('data', (c) => chunks.push(c));
  res.on('end', () => {
    process.stdout.write(JSON.stringify({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString('base64') }));
  });
});
req.setTimeout(10000, () => req.destroy(new Error('no answer in 10 s')));
req.on('error', (e) => {
  process.stderr.write(`${e.message}\n`);
  process.exitCode = 1;
});
req.end();
