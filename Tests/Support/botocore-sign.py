#!/usr/bin/python3
"""Signs a list of S3 requests with botocore, at fixed times, for comparison with our signer.

Reads a JSON array of cases from the file named by the first argument. Each case has
accessKey, secretKey, region, amzDate, method and url, and either headers and payloadHash
(header signing) or expires (a presigned GET). Prints a JSON array with, per case, the
authorization header or the X-Amz-Signature of the presigned URL.
"""
import datetime
import json
import sys
from urllib.parse import parse_qs, urlsplit

import botocore.auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials


class FixedPayload(botocore.auth.S3SigV4Auth):
    def __init__(self, credentials, region, payload_hash):
        super().__init__(credentials, "s3", region)
        self._payload_hash = payload_hash

    def payload(self, request):
        return self._payload_hash


def at(amz_date):
    moment = datetime.datetime.strptime(amz_date, "%Y%m%dT%H%M%SZ")

    class Fixed(datetime.datetime):
        @classmethod
        def utcnow(cls):
            return moment

    return Fixed


def main():
    with open(sys.argv[1], encoding="utf-8") as file:
        cases = json.load(file)
    results = []
    for case in cases:
        credentials = Credentials(case["accessKey"], case["secretKey"])
        botocore.auth.datetime.datetime = at(case["amzDate"])
        if "expires" in case:
            request = AWSRequest(method="GET", url=case["url"])
            botocore.auth.S3SigV4QueryAuth(credentials, "s3", case["region"], expires=case["expires"]).add_auth(request)
            results.append(parse_qs(urlsplit(request.url).query)["X-Amz-Signature"][0])
        else:
            request = AWSRequest(method=case["method"], url=case["url"], headers=case["headers"])
            FixedPayload(credentials, case["region"], case["payloadHash"]).add_auth(request)
            # botocore writes a space after each comma, which the standard allows; ours has none.
            results.append(request.headers["Authorization"].replace(", ", ","))
    json.dump(results, sys.stdout)


main()
